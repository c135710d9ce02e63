#include "serve/confinement.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "base/confined_tree.h"

namespace prsloom {
namespace {

bool IsInside(std::string_view path, std::string_view root) {
  if (path == root) return true;
  if (root == "/") return !path.empty() && path.front() == '/';
  return path.size() > root.size() && path.substr(0, root.size()) == root &&
         path[root.size()] == '/';
}

// The path below the root of what `fd` is, from /proc; false when /proc says
// it lies outside. `*known` is false when /proc cannot say.
bool PathBelowRoot(int fd, const std::string& root, std::string* below, bool* known) {
  *known = false;
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char path[PATH_MAX];
  ssize_t length = readlink(link, path, sizeof path);
  if (length <= 0 || static_cast<size_t>(length) >= sizeof path) return true;
  *known = true;
  std::string_view opened(path, static_cast<size_t>(length));
  if (!IsInside(opened, root)) return false;
  opened.remove_prefix(std::min(opened.size(), root == "/" ? size_t{0} : root.size()));
  *below = std::string(opened);
  return true;
}

}  // namespace

int OpenServed(int rootFd, const std::string& path) {
  // A file is opened without waiting, so a pipe does not hold the thread; a
  // link is followed while it stays beneath the root.
  const BeneathHow how{O_RDONLY | O_NONBLOCK, 0, true};
  return OpenBeneath(rootFd, path, how);
}

bool OpenedInside(int fd, const std::string& root, bool dotted) {
  std::string below;
  bool known = false;
  if (!PathBelowRoot(fd, root, &below, &known)) return false;
  return dotted || !known || below.find("/.") == std::string::npos;
}

}  // namespace prsloom
