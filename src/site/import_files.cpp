/*
 * Opens the two folders of an import, lists the source, and reads, writes and copies files by
 * names relative to those folders. The HeldFolder values from OpenSourceFolder and OpenNewFolder
 * come first, since the later functions work beneath their descriptors. Failures carry the name as
 * the caller gave it, so that Told can print them as they stand.
 */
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

int OpenBelow(int rootFd, const std::string& path, int flags, mode_t mode) {
  BeneathHow how;
  how.Flags = flags;
  how.Mode = mode;
  return OpenBeneath(rootFd, path, how);
}

// Makes the new file `path` beneath `root`, and its folders; -1 with errno when it cannot.
int CreateBelow(int rootFd, const std::string& path) {
  // For "a/b/c.png", "a/b" is opened or made first and "c.png" is then created in it. O_EXCL makes
  // a file that exists already a failure.
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return OpenBelow(rootFd, path, O_WRONLY | O_CREAT | O_EXCL, 0666);
  HeldFd folder(OpenFolderMaking(rootFd, path.substr(0, slash)));
  if (folder.Fd < 0) return -1;
  return OpenBelow(folder.Fd, path.substr(slash + 1), O_WRONLY | O_CREAT | O_EXCL, 0666);
}

// With "vendor" passed over, "a/vendor/x.md" is true but the folder "a/vendor" itself is false,
// which lets ListSource still report the folder.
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

std::string Told(const Status& failure) { return failure.Name + ": " + failure.Reason; }

Result<HeldFolder> OpenSourceFolder(const std::string& name) {
  HeldFolder folder(open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.Fd < 0) return Failed("open", name, errno);
  return folder;
}

Result<HeldFolder> OpenNewFolder(const std::string& name) {
  if (IsSymbolicLink(name)) return Failed("take", name, ELOOP);
  if (mkdir(name.c_str(), 0777) != 0 && errno != EEXIST) return Failed("make", name, errno);
  HeldFolder folder(open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
  if (folder.Fd < 0) {
    // The error is kept at once because it is used twice below: to choose between "take" and
    // "open", and as the reason.
    const int error = errno;
    return Failed(error == ELOOP || error == ENOTDIR ? "take" : "open", name, error);
  }
  // fdopendir takes over the descriptor it is given and closedir closes it, so the folder is read
  // through a duplicate and folder.Fd stays open for the caller. When fdopendir fails, the
  // duplicate is still ours to close.
  const int copy = fcntl(folder.Fd, F_DUPFD_CLOEXEC, 0);
  DIR* dir = copy < 0 ? nullptr : fdopendir(copy);
  if (dir == nullptr) {
    const int error = errno;
    if (copy >= 0) close(copy);
    return Failed("open", name, error);
  }
  bool empty = true;
  while (dirent* entry = readdir(dir)) {
    if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) empty = false;
  }
  closedir(dir);
  if (!empty) return Failed("take", name, ENOTEMPTY);
  return folder;
}

SourceListing ListSource(const HeldFolder& source, const std::string& sourceName,
                         const std::vector<std::string>& passOver) {
  SourceListing listing;
  TreeListing tree = ListTree(source.Fd, sourceName, false);
  listing.Unreadable = std::move(tree.Errors);
  for (const TreeEntry& entry : tree.Entries) {
    if (PassedOver(entry.Path, passOver)) continue;
    // Without a "/" rfind gives npos, and npos + 1 is 0, so the whole path is the name.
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

Result<std::string> ReadBeneath(const HeldFolder& source, const std::string& path,
                                size_t limit) {
  Result<std::string> read = ReadFileBeneath(source.Fd, path, limit);
  read.Failure.Name = path;
  return read;
}

Status WriteBeneath(const HeldFolder& root, const std::string& path, std::string_view bytes) {
  Status made = CreateFileBeneath(root.Fd, path, bytes);
  made.Name = path;
  return made;
}

Status CopyBeneath(const HeldFolder& source, const std::string& from, const HeldFolder& root,
                   const std::string& to) {
  HeldFd in(OpenBelow(source.Fd, from, O_RDONLY, 0));
  if (in.Fd < 0) return Failed("open", from, errno);
  // A plain descriptor, not a HeldFd, so that the result of close can be checked.
  const int out = CreateBelow(root.Fd, to);
  if (out < 0) return Failed("make", to, errno);
  const int error = StreamCopy(in.Fd, out);
  // A write error may show only at close. The call stands first in the condition so that the file
  // is closed after a failed copy too, whose error is then the one reported.
  if (close(out) != 0 && error == 0) return Failed("close", to, errno);
  if (error != 0) return Failed("copy", from + " to " + to, error);
  return Status();
}

}  // namespace prsloom
