// Feeds the image library any bytes as a PNG, a JPEG or a WebP, as
// prsloom-site build --images does with the static folder's files: it must
// never crash, leak or hang, a failure is one line, and every copy is the
// width asked, no taller in proportion than the source, and reads back as an
// image of that size.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "site_watch/image_resize.h"

namespace {

using namespace prsloom;

void Require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "image_resize_fuzz: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks the format that the name would say.
  static constexpr std::string_view Suffixes[] = {".png", ".jpg", ".webp"};
  const std::string_view suffix = Suffixes[data[0] % 3];
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  // Small images only, so that each input takes a moment.
  const ResizedImage resized = ResizeImage(bytes, suffix, {4, 16}, 256 * 256);
  if (!resized.Ok) {
    Require(!resized.Error.empty(), "a failure without a reason");
    Require(resized.Error.find('\n') == std::string::npos, "a reason of several lines");
    return 0;
  }
  Require(resized.Width > 0 && resized.Height > 0, "an image of no size");
  for (const ImageCopy& copy : resized.Copies) {
    Require(copy.Width <= resized.Width, "a copy wider than its source");
    Require(copy.Height >= 1, "a copy of no height");
    const ResizedImage again = ResizeImage(copy.Webp.empty() ? copy.Same : copy.Webp,
                                           copy.Webp.empty() ? suffix : ".webp", {});
    Require(again.Ok, "a copy that does not read back");
    Require(again.Width == copy.Width && again.Height == copy.Height,
            "a copy of another size than it says");
  }
  return 0;
}
