// Resized copies of one raster image, made in memory: the one unit that sees
// the image library (libvips). The image step (image_step.h) reads the source
// and writes the copies; this unit only decodes, scales and encodes bytes.
#ifndef PRSLOOM_SITE_WATCH_IMAGE_RESIZE_H_
#define PRSLOOM_SITE_WATCH_IMAGE_RESIZE_H_

#include <string>
#include <string_view>
#include <vector>

namespace prsloom {

// The largest image, in pixels, that is decoded at all: a small file may
// claim a huge image, and decoding it would take its whole size in memory.
inline constexpr long long MaxImagePixels = 40LL * 1000 * 1000;

struct ImageCopy {
  int Width = 0;
  int Height = 0;
  std::string Same;  // the copy in the source's own format; empty at the source's own width
  std::string Webp;  // the copy in WebP; empty when the source is WebP (Same is)
};

struct ResizedImage {
  bool Ok = false;
  std::string Error;  // why not, when not Ok
  int Width = 0;      // the source's size
  int Height = 0;
  // One for each width below the source's, in the order asked, then for a
  // source that is not WebP one of its own width holding the WebP alone.
  std::vector<ImageCopy> Copies;
};

// True when the image library is part of this build.
bool ImagesBuilt();

// Decodes `bytes` as an image of the format that `suffix` names (".png",
// ".jpg", ".jpeg" or ".webp"), and makes a copy `width` pixels wide, its
// height in proportion, for each width of `widths` below the source's (see
// ImageCopy for the WebP of the source's own width). A file
// that is not an image of that format, or is larger than `maxPixels`, is
// not Ok; nothing here ends the process.
ResizedImage ResizeImage(std::string_view bytes, std::string_view suffix,
                         const std::vector<int>& widths, long long maxPixels = MaxImagePixels);

// An image `width` by `height` of a colour gradient in the format of `suffix`,
// as the tests and the fuzz seeds make their images; "" when it cannot.
std::string GradientImage(int width, int height, std::string_view suffix);

}  // namespace prsloom

#endif  // PRSLOOM_SITE_WATCH_IMAGE_RESIZE_H_
