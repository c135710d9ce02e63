// The image library is not part of this build: prsloom-site refuses --images.
#include "site_watch/image_resize.h"

namespace prsloom {

bool ImagesBuilt() { return false; }

ResizedImage ResizeImage(std::string_view, std::string_view, const std::vector<int>&, long long) {
  ResizedImage none;
  none.Error = "prsloom-site was built without libvips";
  return none;
}

std::string GradientImage(int, int, std::string_view) { return std::string(); }

}  // namespace prsloom
