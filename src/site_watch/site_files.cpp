// Every write and removal goes through a folder descriptor beneath the
// output folder held open (base/confined_tree.h); names are only spelled out
// for messages and for the sets of what the build made.
#include "site_watch/site_files.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>

#include "base/confined_tree.h"
#include "base/file_write.h"
#include "base/path_names.h"

namespace prsloom {
namespace {

std::string Why(const std::string& name, int error) { return name + ": " + strerror(error); }

void AddLine(std::string* lines, const std::string& line) {
  if (!lines->empty()) *lines += '\n';
  *lines += line;
}

const BeneathHow FolderNoLinks{O_RDONLY | O_DIRECTORY, 0, false};

// Opens the static file `below` of the static folder `staticFd` for reading:
// no link on the way, but a link in the file's own place is followed, as a
// static file may be one. Returns -1 with errno, or EINVAL for no regular file.
int OpenStaticFile(int staticFd, const std::string& below) {
  HeldFd folder(OpenBeneath(staticFd, ParentOf(below), FolderNoLinks));
  if (folder.Fd < 0) return -1;
  int fd = openat(folder.Fd, LeafOf(below).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  struct stat info;
  if (fd >= 0 && (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
    close(fd);
    errno = EINVAL;
    return -1;
  }
  return fd;
}

enum class Place { Missing, Same, Differs };

// What lies at `target`, open as `leaf` in `folderFd`, beside the source
// `fromFd`: nothing, the same bytes, or a single-linked regular file of other
// bytes. Any other kind of entry there is a failure to "replace" `target`,
// its reason beginning with `target` ("TARGET is a folder"), as the report
// names the static file first.
Result<Place> LookAtTarget(int folderFd, const std::string& leaf, const std::string& target,
                           int fromFd) {
  const auto refused = [&target](const std::string& why, int error = 0) {
    return Status{"replace", target, target + " " + why, error};
  };
  HeldFd old(openat(folderFd, leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (old.Fd < 0 && errno == ENOENT) return Place::Missing;
  if (old.Fd < 0 && errno == ELOOP)
    return refused("is a symbolic link; static files are not written through one", ELOOP);
  if (old.Fd < 0) return refused(strerror(errno), errno);
  struct stat there, source;
  if (fstat(old.Fd, &there) != 0 || fstat(fromFd, &source) != 0)
    return refused(strerror(errno), errno);
  if (S_ISDIR(there.st_mode)) return refused("is a folder");
  if (!S_ISREG(there.st_mode)) return refused("is neither a file nor a folder");
  if (there.st_nlink > 1)
    return refused("is a file with " + std::to_string(there.st_nlink) +
                   " hard links; a copy would change every one of them");
  if (there.st_size != source.st_size) return Place::Differs;
  bool same = false;
  if (int error = CompareFiles(fromFd, old.Fd, &same); error != 0)
    return refused(strerror(error), error);
  return same ? Place::Same : Place::Differs;
}

// Copies one static file, or says why it failed.
Status CopyOne(int staticFd, const std::string& from, const std::string& below, int outFd,
               const std::string& target, StaticCopy* copy) {
  HeldFd source(OpenStaticFile(staticFd, below));
  if (source.Fd < 0) {
    const int error = errno;
    if (error == EINVAL) return FailedFor("read", from, "no longer a regular file");
    return Failed("open", from, error);
  }
  HeldFd folder(OpenFolderMaking(outFd, ParentOf(below)));
  if (folder.Fd < 0) {
    if (errno == ELOOP)
      return FailedFor("make the folder of", from,
                       "a symbolic link lies on the way to " + target +
                           "; static files are not written through one");
    return Failed("make the folder", ParentOf(target), errno);
  }
  Result<Place> place = LookAtTarget(folder.Fd, LeafOf(below), target, source.Fd);
  if (!place.Ok()) {
    place.Failure.Name = from;
    return place.Failure;
  }
  copy->Made.push_back(target);
  if (place.Value == Place::Same) {
    ++copy->Unchanged;
    return Status();
  }
  if (lseek(source.Fd, 0, SEEK_SET) != 0) return Failed("read", from, errno);
  if (Status copied = CopyFileInto(folder.Fd, LeafOf(below), source.Fd); !copied.Ok()) {
    copy->Made.pop_back();
    copied.Name = target;
    return copied;
  }
  ++copy->Copied;
  return Status();
}

bool Hidden(const std::string& path) {
  const std::string leaf = LeafOf(path);
  return !leaf.empty() && leaf[0] == '.';
}

}  // namespace

std::string FailureLines(const std::vector<Status>& failures) {
  std::string lines;
  for (const Status& failure : failures) AddLine(&lines, failure.Name + ": " + failure.Reason);
  return lines;
}

StaticFiles ListStaticFiles(const std::string& staticDir) {
  StaticFiles list;
  const std::string top = NormalPath(staticDir);
  HeldFd folder(open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.Fd < 0) {
    if (errno != ENOENT && errno != ENOTDIR) list.Error = Why(top, errno);
    return list;
  }
  list.Folders.push_back(top);
  TreeListing tree = ListTree(folder.Fd, top, false);
  for (const std::string& error : tree.Errors) AddLine(&list.Error, error);
  for (const TreeEntry& entry : tree.Entries) {
    if (Hidden(entry.Path)) continue;
    const std::string name = PathBelow(top, entry.Path);
    if (entry.Kind == EntryKind::Folder) {
      list.Folders.push_back(name);
    } else if (entry.Kind == EntryKind::File) {
      list.Files.push_back(name);
    } else if (entry.Kind == EntryKind::Link) {
      // A link to a file is copied as the file; a link to a folder is not entered.
      struct stat info;
      const std::string parent = ParentOf(entry.Path);
      HeldFd holder(OpenBeneath(folder.Fd, parent, FolderNoLinks));
      if (holder.Fd >= 0 && fstatat(holder.Fd, LeafOf(entry.Path).c_str(), &info, 0) == 0 &&
          S_ISREG(info.st_mode))
        list.Files.push_back(name);
    }
  }
  std::sort(list.Files.begin(), list.Files.end());
  return list;
}

StaticCopy CopyStaticFiles(const std::string& staticDir, int outFd, const std::string& outDir,
                           const std::vector<std::string>& files,
                           const std::set<std::string>& pages) {
  StaticCopy copy;
  const std::string from = NormalPath(staticDir);
  const std::string to = NormalPath(outDir);
  std::vector<std::string> below, targets;
  for (const std::string& file : files) {
    below.push_back(file.substr(from == "." ? 0 : from.size() + 1));
    targets.push_back(PathBelow(to, below.back()));
    if (pages.count(targets.back()) != 0)
      copy.Failures.push_back(FailedFor(
          "copy", file, targets.back() + " is a page of the build too; rename one of them"));
  }
  if (!copy.Failures.empty() || files.empty()) return copy;
  HeldFd staticFd(open(from.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (staticFd.Fd < 0) {
    copy.Failures.push_back(Failed("open", from, errno));
    return copy;
  }
  for (size_t i = 0; i < files.size(); ++i) {
    Status copied = CopyOne(staticFd.Fd, files[i], below[i], outFd, targets[i], &copy);
    if (!copied.Ok()) copy.Failures.push_back(std::move(copied));
  }
  return copy;
}

CleanResult CleanOutput(int outFd, const std::string& outDir, const std::set<std::string>& keep,
                        bool dryRun) {
  CleanResult clean;
  const std::string top = NormalPath(outDir);
  TreeListing tree = ListTree(outFd, top, false);
  for (const std::string& error : tree.Errors) AddLine(&clean.Error, error);
  std::vector<std::string> paths;  // below the output folder
  for (const TreeEntry& entry : tree.Entries) {
    if (entry.Kind == EntryKind::Folder || Hidden(entry.Path)) continue;
    const std::string name = PathBelow(top, entry.Path);
    if (keep.count(name) != 0) continue;
    if (name.find("\r\n") != std::string::npos) {
      AddLine(&clean.Error, name + ": a name holding CR LF, which prsloom's log cannot tell "
                                   "from two lines; it is left for you to remove");
      continue;
    }
    paths.push_back(entry.Path);
  }
  // Nothing is removed on a listing with holes: a file in a folder that could
  // not be read may be one that the build made.
  if (!clean.Error.empty()) return clean;
  std::sort(paths.begin(), paths.end());
  if (dryRun) {
    for (const std::string& path : paths) clean.Removed.push_back(PathBelow(top, path));
    return clean;
  }
  std::set<std::string> emptied;
  HeldFd folder;
  std::string folderPath = "\n";  // no path: the first entry opens its folder
  for (const std::string& path : paths) {
    const std::string parent = ParentOf(path);
    if (parent != folderPath) {
      folder = HeldFd(OpenBeneath(outFd, parent, FolderNoLinks));
      folderPath = parent;
    }
    if (folder.Fd < 0) {
      AddLine(&clean.Error, errno == ELOOP ? PathBelow(top, path) +
                                                 ": a folder on the way is a symbolic link now; "
                                                 "nothing is removed through one"
                                           : Why(PathBelow(top, path), errno));
      continue;
    }
    if (unlinkat(folder.Fd, LeafOf(path).c_str(), 0) != 0) {
      if (errno != ENOENT) AddLine(&clean.Error, Why(PathBelow(top, path), errno));
      continue;
    }
    clean.Removed.push_back(PathBelow(top, path));
    for (std::string up = parent; !up.empty(); up = ParentOf(up)) emptied.insert(up);
  }
  // The folders left empty, deepest first; a folder that is not empty stays.
  std::vector<std::string> folders(emptied.begin(), emptied.end());
  std::sort(folders.begin(), folders.end(), [](const std::string& a, const std::string& b) {
    return std::count(a.begin(), a.end(), '/') > std::count(b.begin(), b.end(), '/');
  });
  for (const std::string& path : folders) {
    HeldFd holder(OpenBeneath(outFd, ParentOf(path), FolderNoLinks));
    if (holder.Fd < 0 || unlinkat(holder.Fd, LeafOf(path).c_str(), AT_REMOVEDIR) == 0) continue;
    if (errno != ENOTEMPTY && errno != EEXIST && errno != ENOENT)
      AddLine(&clean.Error, Why(PathBelow(top, path), errno));
  }
  return clean;
}

}  // namespace prsloom
