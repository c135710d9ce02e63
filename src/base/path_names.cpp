#include "base/path_names.h"

#include <filesystem>
#include <system_error>

namespace prsloom {

std::string NormalPath(const std::string& name) {
  std::filesystem::path path(name);
  if (path.is_absolute()) {
    std::error_code error;
    const std::filesystem::path here = std::filesystem::current_path(error);
    if (!error) path = path.lexically_relative(here);
  }
  std::string normal = path.lexically_normal().generic_string();
  while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  return normal.empty() ? std::string(".") : normal;
}

bool PathWithin(const std::string& name, const std::string& folder) {
  if (folder == ".") return name != ".." && name.rfind("../", 0) != 0 && name.front() != '/';
  return name == folder ||
         (name.size() > folder.size() && name.compare(0, folder.size(), folder) == 0 &&
          name[folder.size()] == '/');
}

}  // namespace prsloom
