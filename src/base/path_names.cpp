/*
 * Handles paths as strings with "/" between names. The containment test compares text alone, so
 * both its arguments must have been through the normalizing function first.
 */
#include "base/path_names.h"

#include <filesystem>
#include <system_error>

namespace prsloom {

std::string NormalPath(const std::string& name) {
  std::filesystem::path path(name);
  if (path.is_absolute()) {
    std::error_code error;
    const std::filesystem::path here = std::filesystem::current_path(error);
    // If the current folder cannot be found, the name stays absolute and is only tidied.
    if (!error) path = path.lexically_relative(here);
  }
  // lexically_normal keeps a final slash, so "out/a/" needs the loop below to become "out/a"; the
  // size test spares "/" itself.
  std::string normal = path.lexically_normal().generic_string();
  while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  return normal.empty() ? std::string(".") : normal;
}

bool PathWithin(const std::string& name, const std::string& folder) {
  // Normal names beneath "." carry no prefix to compare, so whatever neither climbs out nor is
  // absolute lies within. front() needs a name that is not empty.
  if (folder == ".") return name != ".." && name.rfind("../", 0) != 0 && name.front() != '/';
  // The slash after the prefix matters: without it "output/a.html" would count as within "out".
  return name == folder ||
         (name.size() > folder.size() && name.compare(0, folder.size(), folder) == 0 &&
          name[folder.size()] == '/');
}

std::string ParentOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return std::string();
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string LeafOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string PathBelow(const std::string& top, const std::string& path) {
  if (path.empty()) return top;
  return top == "." ? path : top + "/" + path;
}

}  // namespace prsloom
