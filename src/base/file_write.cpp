/*
 * Writes files, for the most part so that a name shows its old content or the whole of the new.
 * PrepareFile and StartFile set up a PendingFile, which keeps the folder open and the new content
 * in a file without a name or a temporary one beside the target. Commit links or renames it into
 * place; Discard, run by the destructor, drops what was not committed. The routines for a folder
 * held open use no PendingFile: WriteFileBeneath and CopyFileInto fill and rename in one call,
 * while CreateFileBeneath writes straight to a name that must be new.
 */
#include "base/file_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

#include "base/confined_tree.h"
#include "base/file_read.h"
#include "base/path_names.h"

namespace prsloom {

namespace {

bool HasNul(const std::string& name) { return name.find('\0') != std::string::npos; }

// Closes the descriptor held in `fd`, which is -1 afterwards.
Status CloseReporting(int& fd, const std::string& name) {
  if (::close(std::exchange(fd, -1)) != 0) return Failed("close", name, errno);
  return {};
}

Status WriteAllTo(int fd, const std::string& name, std::string_view bytes) {
  if (const int error = WriteAllBytes(fd, bytes); error != 0) return Failed("write", name, error);
  return {};
}

// The folder part of `name`, with its slash: "posts/" for "posts/a.var".
std::string FolderPart(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

enum class Holding { Nothing, Other, Bytes };

// What `name` holds now: nothing (no such file), something else, or `bytes`.
Holding WhatItHolds(const std::string& name, std::string_view bytes) {
  struct stat info;
  // lstat looks at the name itself, so a link whose target is gone is Other, not Nothing. An
  // unclear failure is Other as well: that leads to a rename, which copes with a name in use.
  if (::lstat(name.c_str(), &info) != 0) return errno == ENOENT ? Holding::Nothing : Holding::Other;
  return FileHolds(name, bytes) ? Holding::Bytes : Holding::Other;
}

// A new file is written as a file without a name in its folder and linked
// in under its name whole: one change to the folder instead of a create and a
// rename. The link goes through /proc, which some systems lack.
bool CanLinkUnnamedFiles() {
  static const bool can = ::access("/proc/self/fd", X_OK) == 0;
  return can;
}

std::string ProcPathOf(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// A name for a temporary file in `folderFd` that nothing holds yet.
Result<std::string> FreeTempName(int folderFd, const std::string& shownAs) {
  std::string leaf;
  // Making the file is how a free name is found; it is removed again because linkat needs a name
  // that nothing holds.
  HeldFd file(MakeTemporaryFile(folderFd, &leaf));
  if (file.Fd < 0) return Failed("create a temporary file for", shownAs, errno);
  ::unlinkat(folderFd, leaf.c_str(), 0);
  return leaf;
}

// The folder of `name`, open, or -1 with errno.
int OpenFolderOf(const std::string& name) {
  const std::string folder = FolderPart(name);
  return ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// Fills a new temporary file in `folderFd` by `fill` (0 or an errno) and
// renames it to `leaf`; the temporary file goes whatever fails.
Status PutInPlace(int folderFd, const std::string& leaf, const std::string& shownAs,
                  const std::function<int(int fd)>& fill) {
  std::string temporary;
  int fd = MakeTemporaryFile(folderFd, &temporary);
  if (fd < 0) return Failed("create a temporary file for", shownAs, errno);
  int error = fill(fd);
  // A failed write may show only at close, so its result counts before the rename. An earlier
  // error from `fill` is kept, as it came first.
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::renameat(folderFd, temporary.c_str(), folderFd, leaf.c_str()) != 0)
    error = errno;
  if (error == 0) return {};
  ::unlinkat(folderFd, temporary.c_str(), 0);
  if (error == EISDIR || error == ENOTEMPTY || error == EEXIST)
    return {"write", shownAs, "a folder is in the way", error};
  return Failed("write", shownAs, error);
}

}  // namespace

// Makes the folders above first, by recursion: "a/b/c/" calls itself for "a/b", and that for "a".
// If the last slash were not dropped, it would call itself for "a/b/c", the very folder to be
// made. The recursion ends at a folder that exists, at a single relative name, or just below "/".
Status MakeFolders(const std::string& name) {
  if (name.empty() || KindOfPath(name) == PathKind::Folder) return {};
  std::string above = name;
  while (above.size() > 1 && above.back() == '/') above.pop_back();
  const std::size_t slash = above.rfind('/');
  if (slash != std::string::npos && slash > 0) {
    Status made = MakeFolders(above.substr(0, slash));
    if (!made.Ok()) return made;
  }
  if (::mkdir(name.c_str(), 0777) != 0 && errno != EEXIST)
    return Failed("make the folder", name, errno);
  return {};
}

// The aim is that the name be gone, so a missing file or folder is success. A link is removed
// itself, and its target stays.
Status RemoveFile(const std::string& name) {
  if (HasNul(name)) return {};
  HeldFd folder(OpenFolderOf(name));
  if (folder.Fd < 0) return errno == ENOENT ? Status() : Failed("remove", name, errno);
  if (::unlinkat(folder.Fd, LeafOf(name).c_str(), 0) != 0 && errno != ENOENT)
    return Failed("remove", name, errno);
  return {};
}

// The value is false when the file held `bytes` already and nothing was written, true when it was
// made or replaced.
Result<bool> ReplaceFile(const std::string& name, std::string_view bytes) {
  Result<PendingFile> pending = PrepareFile(name, bytes);
  if (!pending.Ok()) return pending.Failure;
  return pending.Value.Commit();
}

PendingFile::PendingFile(PendingFile&& other) noexcept
    : name_(std::move(other.name_)),
      leaf_(std::move(other.leaf_)),
      temp_(std::move(other.temp_)),
      folder_(std::exchange(other.folder_, -1)),
      named_(std::exchange(other.named_, -1)),
      unnamed_(std::exchange(other.unnamed_, -1)) {
  // A string moved from may keep its text, and one left in temp_ tells Discard that there is a
  // file to remove.
  other.temp_.clear();
}

PendingFile& PendingFile::operator=(PendingFile&& other) noexcept {
  if (this != &other) {
    Discard();
    name_ = std::move(other.name_);
    leaf_ = std::move(other.leaf_);
    temp_ = std::move(other.temp_);
    folder_ = std::exchange(other.folder_, -1);
    named_ = std::exchange(other.named_, -1);
    unnamed_ = std::exchange(other.unnamed_, -1);
    other.temp_.clear();
  }
  return *this;
}

PendingFile::~PendingFile() { Discard(); }

void PendingFile::Discard() noexcept {
  if (named_ >= 0) ::close(named_);
  named_ = -1;
  // folder_ has to be open still, as temp_ is a name within it; hence it is closed last.
  if (!temp_.empty()) ::unlinkat(folder_, temp_.c_str(), 0);
  temp_.clear();
  if (unnamed_ >= 0) ::close(unnamed_);  // a file without a name goes with its descriptor
  unnamed_ = -1;
  if (folder_ >= 0) ::close(folder_);
  folder_ = -1;
}

std::string PendingFile::ShownAs() const {
  return temp_.empty() ? name_ : FolderPart(name_) + temp_;
}

Result<bool> PendingFile::Commit() {
  if (unnamed_ >= 0) {
    HeldFd file(std::exchange(unnamed_, -1));
    const std::string proc = ProcPathOf(file.Fd);
    // linkat fails on a name in use and so cannot overwrite. On EEXIST the file is linked under a
    // temporary name instead, and the rename below puts it over the newcomer.
    if (::linkat(AT_FDCWD, proc.c_str(), folder_, leaf_.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      if (errno != EEXIST) return Failed("replace", name_, errno);
      // Something took the name since it was looked at: replace it after all.
      Result<std::string> temp = FreeTempName(folder_, name_);
      if (!temp.Ok()) return temp.Failure;
      if (::linkat(AT_FDCWD, proc.c_str(), folder_, temp.Value.c_str(), AT_SYMLINK_FOLLOW) != 0)
        return Failed("replace", name_, errno);
      temp_ = std::move(temp.Value);
    }
    if (Status closed = CloseReporting(file.Fd, name_); !closed.Ok()) return closed;
  }
  if (named_ >= 0) {
    if (Status closed = CloseReporting(named_, ShownAs()); !closed.Ok()) return closed;
  }
  // An empty temp_ has two meanings: the file was linked in above, and name_ is set, or
  // PrepareFile found nothing to do and left name_ empty, which gives false.
  if (temp_.empty()) return !name_.empty();
  if (::renameat(folder_, temp_.c_str(), folder_, leaf_.c_str()) != 0)
    return Failed("replace", name_, errno);
  temp_.clear();
  return true;
}

Status PendingFile::Append(std::string_view bytes) { return WriteAllTo(OpenFd(), ShownAs(), bytes); }

Status PendingFile::WriteAt(std::uint64_t at, std::string_view bytes) {
  while (!bytes.empty()) {
    // pwrite leaves the position that Append writes at where it was. After a short write both ends
    // move on: of 10 bytes at 100 with 4 written, 6 are left for 104.
    const ssize_t wrote = ::pwrite(OpenFd(), bytes.data(), bytes.size(), static_cast<off_t>(at));
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return Failed("write", ShownAs(), errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
    at += static_cast<std::uint64_t>(wrote);
  }
  return {};
}

Status PendingFile::ReadBack(const std::function<void(std::string_view block)>& take) {
  char buffer[1 << 16];
  for (off_t at = 0;;) {
    const ssize_t got = ::pread(OpenFd(), buffer, sizeof buffer, at);
    if (got < 0) {
      if (errno == EINTR) continue;
      return Failed("read", ShownAs(), errno);
    }
    if (got == 0) return {};
    // The view is into the local buffer, which the next read overwrites, so `take` has to copy
    // what it keeps.
    take(std::string_view(buffer, static_cast<std::size_t>(got)));
    at += got;
  }
}

Status PendingFile::OpenTemp(bool unnamed) {
  folder_ = OpenFolderOf(name_);
  if (folder_ < 0) return Failed("create a temporary file for", name_, errno);
  leaf_ = LeafOf(name_);
  if (unnamed && CanLinkUnnamedFiles()) {
    const int fd = ::openat(folder_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd >= 0) {
      unnamed_ = fd;
      return {};
    }
    // Not every file system has files without a name: a named one does.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
      return Failed("create a temporary file for", name_, errno);
  }
  HeldFd made(MakeTemporaryFile(folder_, &temp_));
  if (made.Fd < 0) {
    // MakeTemporaryFile leaves the last name it tried, which may be another's file; Discard would
    // remove it.
    temp_.clear();
    return Failed("create a temporary file for", name_, errno);
  }
  // Opened again for reading too: a large file is read back while written.
  named_ = ::openat(folder_, temp_.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  if (named_ < 0) return Failed("open", ShownAs(), errno);
  return {};
}

Result<PendingFile> PrepareFile(const std::string& name, std::string_view bytes) {
  if (HasNul(name)) return Failed("write", name, ENOENT);
  PendingFile pending;
  const Holding holding = WhatItHolds(name, bytes);
  if (holding == Holding::Bytes) return pending;
  pending.name_ = name;
  // A link can only fill a name that is free, so a name in use gets a temporary file to rename
  // from the start.
  if (Status opened = pending.OpenTemp(holding == Holding::Nothing); !opened.Ok()) return opened;
  if (Status wrote = pending.Append(bytes); !wrote.Ok()) return wrote;
  // Closing now brings out a late write error before Commit. A file without a name has to stay
  // open, since it would vanish with its last descriptor.
  if (pending.named_ >= 0) {
    if (Status closed = CloseReporting(pending.named_, pending.ShownAs()); !closed.Ok())
      return closed;
  }
  return pending;
}

Result<PendingFile> StartFile(const std::string& name) {
  if (HasNul(name)) return Failed("write", name, ENOENT);
  PendingFile pending;
  pending.name_ = name;
  if (Status opened = pending.OpenTemp(true); !opened.Ok()) return opened;
  return pending;
}

Status WriteFileBeneath(int rootFd, const std::string& path, std::string_view bytes) {
  HeldFd folder(OpenFolderMaking(rootFd, ParentOf(path)));
  if (folder.Fd < 0) return Failed("write", path, errno);
  return PutInPlace(folder.Fd, LeafOf(path), path,
                    [&](int fd) { return WriteAllBytes(fd, bytes); });
}

Status CreateFileBeneath(int rootFd, const std::string& path, std::string_view bytes) {
  HeldFd folder(OpenFolderMaking(rootFd, ParentOf(path)));
  if (folder.Fd < 0) return Failed("write", path, errno);
  // O_EXCL makes the call fail with EEXIST when the name is held, by a link too, instead of
  // writing over or through it.
  HeldFd file(::openat(folder.Fd, LeafOf(path).c_str(),
                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666));
  if (file.Fd < 0) return Failed("write", path, errno);
  const int error = WriteAllBytes(file.Fd, bytes);
  const int closed = ::close(std::exchange(file.Fd, -1));
  if (error != 0) return Failed("write", path, error);
  if (closed != 0) return Failed("close", path, errno);
  return {};
}

// Copies from where `fromFd` stands, not from its start, and leaves it open. No folder is made
// here.
Status CopyFileInto(int folderFd, const std::string& leaf, int fromFd) {
  return PutInPlace(folderFd, leaf, leaf, [&](int fd) { return StreamCopy(fromFd, fd); });
}

}  // namespace prsloom
