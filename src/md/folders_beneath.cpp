#include "md/folders_beneath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "md/md_options.h"
#include "text/string_ops.h"

namespace prsloom {

namespace {

// Closes a descriptor when it goes.
struct HeldFolder {
  int Fd = -1;
  HeldFolder() = default;
  explicit HeldFolder(int fd) : Fd(fd) {}
  HeldFolder(const HeldFolder&) = delete;
  HeldFolder& operator=(const HeldFolder&) = delete;
  ~HeldFolder() {
    if (Fd >= 0) ::close(Fd);
  }
};

[[noreturn]] void StopAt(const std::string& folder, const std::string& why) {
  Stop(Printable(folder) + ": " + why);
}

// Opens the folder `name` beneath `parent`, making it first when missing.
int OpenPart(int parent, const std::string& name, const std::string& shown) {
  if (::mkdirat(parent, name.c_str(), 0777) != 0 && errno != EEXIST) {
    StopAt(shown, std::string("cannot make the folder: ") + std::strerror(errno));
  }
  const int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ELOOP || errno == ENOTDIR) {
      StopAt(shown, "is a link or no folder: pages are never written through a link");
    }
    StopAt(shown, std::string("cannot open the folder: ") + std::strerror(errno));
  }
  return fd;
}

}  // namespace

void MakeFoldersBeneath(const std::string& root, const std::vector<std::string>& paths) {
  std::vector<std::string> folders;
  for (const std::string& path : paths) {
    const std::size_t slash = path.rfind('/');
    if (slash != std::string::npos) folders.push_back(path.substr(0, slash));
  }
  if (folders.empty()) return;
  std::sort(folders.begin(), folders.end());
  folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
  if (root.find('\0') != std::string::npos) StopAt(root, "holds a NUL byte");
  HeldFolder top(OpenPart(AT_FDCWD, root, root));
  for (const std::string& folder : folders) {
    HeldFolder at(::dup(top.Fd));
    std::string shown = root;
    for (std::size_t start = 0; start <= folder.size();) {
      std::size_t end = folder.find('/', start);
      if (end == std::string::npos) end = folder.size();
      const std::string part = folder.substr(start, end - start);
      shown += "/" + part;
      if (part.empty() || part == "." || part == ".." || part.find('\0') != std::string::npos) {
        StopAt(shown, "is no folder name beneath " + root);
      }
      HeldFolder next(OpenPart(at.Fd, part, shown));
      std::swap(at.Fd, next.Fd);
      start = end + 1;
    }
  }
}

}  // namespace prsloom
