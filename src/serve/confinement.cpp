#include "serve/confinement.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <string_view>
#include <vector>

namespace prsloom {
namespace {

constexpr int MaxLinksInAPath = 40;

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

int OpenBeneathWithKernel(int rootFd, const std::string& path) {
  open_how how{};
  how.flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  // EAGAIN: a folder on the way was renamed meanwhile; a few more tries, then
  // it counts as not found, so that a client swapping folders cannot hold a thread.
  for (int tries = 0;; ++tries) {
    long fd = syscall(SYS_openat2, rootFd, path.c_str(), &how, sizeof how);
    if (fd < 0 && (errno == EINTR || (errno == EAGAIN && tries < 8))) continue;
    if (fd < 0 && errno == EAGAIN) errno = ENOENT;
    return static_cast<int>(fd);
  }
}

// The folders that a walk has entered, the root first (not closed: not ours).
struct FolderStack {
  std::vector<int> Fds;
  ~FolderStack() {
    for (size_t i = 1; i < Fds.size(); ++i) close(Fds[i]);
  }
};

void PushNames(std::string_view path, std::deque<std::string>* names) {
  std::vector<std::string> found;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    std::string_view name = path.substr(start, slash - start);
    if (!name.empty() && name != ".") found.emplace_back(name);
    start = slash + 1;
  }
  names->insert(names->begin(), found.begin(), found.end());
}

}  // namespace

int OpenBeneath(int rootFd, const std::string& path) {
  int fd = OpenBeneathWithKernel(rootFd, path);
  if (fd < 0 && (errno == ENOSYS || errno == EPERM)) return OpenBeneathByWalk(rootFd, path);
  return fd;
}

int OpenBeneathByWalk(int rootFd, const std::string& path) {
  FolderStack folders;
  folders.Fds.push_back(rootFd);
  std::deque<std::string> names;
  PushNames(path, &names);
  if (names.empty()) return openat(rootFd, ".", O_RDONLY | O_CLOEXEC);
  int links = 0;
  while (!names.empty()) {
    std::string name = std::move(names.front());
    names.pop_front();
    if (name == "..") {
      if (folders.Fds.size() == 1) return -1;  // above the root
      close(folders.Fds.back());
      folders.Fds.pop_back();
      if (names.empty()) return openat(folders.Fds.back(), ".", O_RDONLY | O_CLOEXEC);
      continue;
    }
    int flags = O_NOFOLLOW | O_CLOEXEC | O_NOCTTY |
                (names.empty() ? O_RDONLY | O_NONBLOCK : O_RDONLY | O_DIRECTORY);
    int fd = openat(folders.Fds.back(), name.c_str(), flags);
    if (fd < 0 && (errno == ELOOP || errno == ENOTDIR)) {
      // A link: its target is walked instead, from the folder that holds it.
      char target[PATH_MAX];
      ssize_t length = readlinkat(folders.Fds.back(), name.c_str(), target, sizeof target);
      if (length <= 0 || static_cast<size_t>(length) >= sizeof target) return -1;
      if (target[0] == '/' || ++links > MaxLinksInAPath) return -1;
      PushNames(std::string_view(target, static_cast<size_t>(length)), &names);
      if (names.empty()) return openat(folders.Fds.back(), ".", O_RDONLY | O_CLOEXEC);
      continue;
    }
    if (fd < 0) return -1;
    if (names.empty()) return fd;
    folders.Fds.push_back(fd);
  }
  return -1;
}

bool OpenedInside(int fd, const std::string& root, bool dotted) {
  std::string below;
  bool known = false;
  if (!PathBelowRoot(fd, root, &below, &known)) return false;
  return dotted || !known || below.find("/.") == std::string::npos;
}

}  // namespace prsloom
