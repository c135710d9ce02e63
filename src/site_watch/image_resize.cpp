#include "site_watch/image_resize.h"

#include <vips/vips.h>

#include <mutex>

namespace prsloom {
namespace {

// The library's last error, one line, and its buffer cleared.
std::string LibraryError(const char* what) {
  std::string text;
  std::string_view rest = vips_error_buffer();
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    // The loaders say some errors twice.
    if (!line.empty() && text.find(line) == std::string::npos)
      text += (text.empty() ? "" : " ") + std::string(line);
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  vips_error_clear();
  for (char& c : text) {
    if (c == '\r') c = ' ';
  }
  return text.empty() ? std::string(what) : std::string(what) + ": " + text;
}

// Started once a process; the library's cache is off, as every image is read once.
bool StartLibrary() {
  static std::once_flag once;
  static bool started = false;
  std::call_once(once, [] {
    // The library's warnings (a file cut short, "error in tile") would reach
    // standard error line by line; what fails comes back as one error.
    g_log_set_handler(
        "VIPS", static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE),
        [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
    started = vips_init("prsloom-site") == 0;
    if (started) {
      vips_cache_set_max(0);
      vips_cache_set_max_mem(0);
      // One worker: with more, a PNG cut short was at times decoded without
      // an error (its missing rows left grey), as the worker that met its end
      // lost the race to report it.
      vips_concurrency_set(1);
    }
  });
  return started;
}

// The loader's name that the suffix calls for, so that a PNG named .jpg is
// refused rather than read as whatever it is.
const char* LoaderFor(std::string_view suffix) {
  if (suffix == ".png") return "VipsForeignLoadPngBuffer";
  if (suffix == ".jpg" || suffix == ".jpeg") return "VipsForeignLoadJpegBuffer";
  if (suffix == ".webp") return "VipsForeignLoadWebpBuffer";
  return nullptr;
}

struct Unref {
  VipsImage* Image = nullptr;
  ~Unref() {
    if (Image != nullptr) g_object_unref(Image);
  }
};

// Encodes `image` in the format of `suffix`, without the source's metadata.
bool Encode(VipsImage* image, std::string_view suffix, std::string* bytes, std::string* why) {
  void* buffer = nullptr;
  size_t size = 0;
  const std::string format(suffix == ".jpeg" ? ".jpg" : suffix);
  if (vips_image_write_to_buffer(image, format.c_str(), &buffer, &size, "strip", TRUE, nullptr) !=
      0) {
    *why = LibraryError(("cannot write a " + format.substr(1) + " copy").c_str());
    return false;
  }
  bytes->assign(static_cast<const char*>(buffer), size);
  g_free(buffer);
  return true;
}

}  // namespace

bool ImagesBuilt() { return true; }

ResizedImage ResizeImage(std::string_view bytes, std::string_view suffix,
                         const std::vector<int>& widths, long long maxPixels) {
  ResizedImage result;
  const char* loader = LoaderFor(suffix);
  if (loader == nullptr) {
    result.Error = "not a PNG, JPEG or WebP file by its name";
    return result;
  }
  if (!StartLibrary()) {
    result.Error = LibraryError("the image library did not start");
    return result;
  }
  if (bytes.empty()) {
    result.Error = "the file is empty";
    return result;
  }
  const char* found = vips_foreign_find_load_buffer(bytes.data(), bytes.size());
  if (found == nullptr || std::string_view(found) != loader) {
    vips_error_clear();
    result.Error = "not an image of the format its name says";
    return result;
  }
  // Random access: the whole image is decoded by the loader in one call, with
  // no read-ahead thread, so that a file cut short is an error every time
  // rather than only when that thread happens to reach the end first.
  Unref header;
  header.Image =
      vips_image_new_from_buffer(bytes.data(), bytes.size(), "", "access", VIPS_ACCESS_RANDOM,
                                 "fail_on", VIPS_FAIL_ON_TRUNCATED, nullptr);
  if (header.Image == nullptr) {
    result.Error = LibraryError("cannot read the image");
    return result;
  }
  result.Width = vips_image_get_width(header.Image);
  result.Height = vips_image_get_height(header.Image);
  if (result.Width <= 0 || result.Height <= 0 ||
      static_cast<long long>(result.Width) * result.Height > maxPixels) {
    result.Error = "the image is " + std::to_string(result.Width) + "x" +
                   std::to_string(result.Height) + " pixels, more than is read";
    return result;
  }
  // Decoded whole once, so that a file cut short fails here rather than
  // giving copies with a grey end, and every width scales the same pixels.
  Unref whole;
  whole.Image = vips_image_copy_memory(header.Image);
  if (whole.Image == nullptr) {
    result.Error = LibraryError("cannot read the image");
    return result;
  }
  std::vector<int> all;
  for (int width : widths) {
    if (width > 0 && width < result.Width) all.push_back(width);
  }
  // A WebP of the full size too, so that a browser that takes WebP finds one
  // for every width.
  if (suffix != ".webp") all.push_back(result.Width);
  for (int width : all) {
    Unref scaled;
    // The height is left free: the width alone bounds the copy.
    if (vips_thumbnail_image(whole.Image, &scaled.Image, width, "height", VIPS_MAX_COORD, "size",
                             VIPS_SIZE_DOWN, "no_rotate", TRUE, nullptr) != 0) {
      result.Error = LibraryError("cannot scale the image");
      return result;
    }
    // Held in memory, as it is written twice.
    Unref held;
    held.Image = vips_image_copy_memory(scaled.Image);
    if (held.Image == nullptr) {
      result.Error = LibraryError("cannot scale the image");
      return result;
    }
    ImageCopy copy;
    copy.Width = vips_image_get_width(held.Image);
    copy.Height = vips_image_get_height(held.Image);
    if (width != result.Width && !Encode(held.Image, suffix, &copy.Same, &result.Error))
      return result;
    if (suffix != ".webp" && !Encode(held.Image, ".webp", &copy.Webp, &result.Error)) return result;
    result.Copies.push_back(std::move(copy));
  }
  result.Ok = true;
  return result;
}

std::string GradientImage(int width, int height, std::string_view suffix) {
  if (!StartLibrary() || LoaderFor(suffix) == nullptr) return std::string();
  Unref ramp, band;
  // x/width and y/height in three bands, scaled to bytes.
  if (vips_xyz(&ramp.Image, width, height, nullptr) != 0 ||
      vips_bandjoin_const1(ramp.Image, &band.Image, 0.0, nullptr) != 0) {
    vips_error_clear();
    return std::string();
  }
  Unref scaled;
  const double scale[] = {255.0 / width, 255.0 / height, 1.0};
  const double offset[] = {0.0, 0.0, 128.0};
  if (vips_linear(band.Image, &scaled.Image, scale, offset, 3, "uchar", TRUE, nullptr) != 0) {
    vips_error_clear();
    return std::string();
  }
  std::string bytes, why;
  if (!Encode(scaled.Image, suffix, &bytes, &why)) return std::string();
  return bytes;
}

}  // namespace prsloom
