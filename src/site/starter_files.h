// The starting sites of prsloom-site new, the small site and the blog: the
// bundled examples, built into the program so that it needs no other file.
#ifndef PRSLOOM_SITE_STARTER_FILES_H_
#define PRSLOOM_SITE_STARTER_FILES_H_

#include <span>
#include <string_view>

namespace prsloom {

struct StarterFile {
  const char* Path;  // relative to the new site's folder, with "/"
  std::string_view Bytes;
};

// The files of the blog when `blog` is true, else of the small site, in name order.
std::span<const StarterFile> StarterFiles(bool blog);

}  // namespace prsloom

#endif  // PRSLOOM_SITE_STARTER_FILES_H_
