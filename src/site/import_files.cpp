#include "site/import_files.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "base/file_read.h"
#include "base/file_write.h"

namespace prsloom {
namespace {

std::string Why(int error) { return strerror(error); }

int OpenBelow(int rootFd, const std::string& path, int flags, mode_t mode) {
  BeneathHow how;
  how.Flags = flags;
  how.Mode = mode;
  return OpenBeneath(rootFd, path, how);
}

// Makes the new file `path` beneath `root`, and its folders; -1 with errno when it cannot.
int CreateBelow(int rootFd, const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return OpenBelow(rootFd, path, O_WRONLY | O_CREAT | O_EXCL, 0666);
  HeldFd folder(OpenFolderMaking(rootFd, path.substr(0, slash)));
  if (folder.Fd < 0) return -1;
  return OpenBelow(folder.Fd, path.substr(slash + 1), O_WRONLY | O_CREAT | O_EXCL, 0666);
}

bool PassedOver(const std::string& path, const std::vector<std::string>& passOver) {
  for (size_t at = 0; at < path.size();) {
    const size_t end = path.find('/', at);
    if (end == std::string::npos) return false;  // the last name is the entry's own
    if (std::find(passOver.begin(), passOver.end(), path.substr(at, end - at)) != passOver.end())
      return true;
    at = end + 1;
  }
  return false;
}

}  // namespace

std::string OpenSourceFolder(const std::string& name, HeldFolder* folder) {
  folder->Fd = open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder->Fd < 0) return name + ": " + Why(errno);
  return std::string();
}

std::string OpenNewFolder(const std::string& name, HeldFolder* folder) {
  if (IsSymbolicLink(name))
    return name + " is a symbolic link: the blog needs a new or empty folder";
  if (mkdir(name.c_str(), 0777) != 0 && errno != EEXIST) return name + ": " + Why(errno);
  folder->Fd = open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
  if (folder->Fd < 0) {
    if (errno == ELOOP) return name + " is a symbolic link: the blog needs a new or empty folder";
    if (errno == ENOTDIR) return name + " is a file, not a folder";
    return name + ": " + Why(errno);
  }
  const int copy = fcntl(folder->Fd, F_DUPFD_CLOEXEC, 0);
  DIR* dir = copy < 0 ? nullptr : fdopendir(copy);
  if (dir == nullptr) return name + ": " + Why(errno);
  bool empty = true;
  while (dirent* entry = readdir(dir)) {
    if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) empty = false;
  }
  closedir(dir);
  if (!empty) return name + " is not empty: the blog needs a new or empty folder";
  return std::string();
}

SourceListing ListSource(const HeldFolder& source, const std::string& sourceName,
                         const std::vector<std::string>& passOver) {
  SourceListing listing;
  TreeListing tree = ListTree(source.Fd, sourceName, false);
  listing.Unreadable = std::move(tree.Errors);
  for (const TreeEntry& entry : tree.Entries) {
    if (PassedOver(entry.Path, passOver)) continue;
    const std::string name = entry.Path.substr(entry.Path.rfind('/') + 1);
    if (entry.Kind == EntryKind::Folder &&
        std::find(passOver.begin(), passOver.end(), name) != passOver.end())
      listing.PassedOver.push_back(entry.Path);
    if (entry.Kind == EntryKind::File) listing.Files.push_back(entry.Path);
    if (entry.Kind == EntryKind::Link || entry.Kind == EntryKind::Other)
      listing.Links.push_back(entry.Path);
  }
  std::sort(listing.Files.begin(), listing.Files.end());
  return listing;
}

std::string ReadBeneath(const HeldFolder& source, const std::string& path, std::string* bytes,
                        size_t limit) {
  Result<std::string> read = ReadFileBeneath(source.Fd, path, limit);
  *bytes = std::move(read.Value);
  return read.Ok() ? std::string() : path + ": " + read.Failure.Reason;
}

std::string WriteBeneath(const HeldFolder& root, const std::string& path, std::string_view bytes) {
  const Status made = CreateFileBeneath(root.Fd, path, bytes);
  return made.Ok() ? std::string() : path + ": " + made.Reason;
}

std::string CopyBeneath(const HeldFolder& source, const std::string& from, const HeldFolder& root,
                        const std::string& to) {
  HeldFd in(OpenBelow(source.Fd, from, O_RDONLY, 0));
  if (in.Fd < 0) return from + ": " + Why(errno);
  const int out = CreateBelow(root.Fd, to);
  if (out < 0) return to + ": " + Why(errno);
  const int error = StreamCopy(in.Fd, out);
  if (close(out) != 0 && error == 0) return to + ": " + Why(errno);
  if (error != 0) return from + " to " + to + ": " + Why(error);
  return std::string();
}

}  // namespace prsloom
