/*
 * Makes the folders that a set of output files needs beneath one root. The paths are cut to their
 * folders, sorted and freed of repeats, then each is made by way of the root's open descriptor. A
 * failure stops the run, and folders made before it stay.
 */
#include "md/folders_beneath.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/confined_tree.h"
#include "base/shown_text.h"
#include "md/md_options.h"
#include "text/string_ops.h"

namespace prsloom {

namespace {

[[noreturn]] void StopAt(const std::string& folder, const std::string& why) {
  Stop(ShownName(folder) + ": " + why);
}

[[noreturn]] void StopForErrno(const std::string& folder, int error) {
  // Opening without following links gives ELOOP or ENOTDIR when a part is a link or a plain file.
  if (error == ELOOP || error == ENOTDIR || error == EXDEV) {
    StopAt(folder, "a part of it is a link or no folder: pages are never written through a link");
  }
  StopAt(folder, std::string("cannot make the folder: ") + std::strerror(error));
}

}  // namespace

void MakeFoldersBeneath(const std::string& root, const std::vector<std::string>& paths) {
  std::vector<std::string> folders;
  for (const std::string& path : paths) {
    const std::size_t slash = path.rfind('/');
    if (slash != std::string::npos) folders.push_back(path.substr(0, slash));
  }
  // Paths without a folder part need nothing, and the root is not made for them either.
  if (folders.empty()) return;
  std::sort(folders.begin(), folders.end());
  folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
  // c_str() would end at the NUL and name another folder.
  if (root.find('\0') != std::string::npos) StopAt(root, "holds a NUL byte");
  // EEXIST also covers a file or a link of that name; the open below refuses both.
  if (::mkdir(root.c_str(), 0777) != 0 && errno != EEXIST) StopForErrno(root, errno);
  const HeldFd top(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (top.Fd < 0) StopForErrno(root, errno);
  for (const std::string& folder : folders) {
    if (folder.find('\0') != std::string::npos) StopAt(root + "/" + folder, "holds a NUL byte");
    // Each part is made and entered beneath the one above it, never through a link.
    const HeldFd made(OpenFolderMaking(top.Fd, folder));
    if (made.Fd < 0) StopForErrno(root + "/" + folder, errno);
  }
}

}  // namespace prsloom
