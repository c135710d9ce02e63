/*
 * Wraps the POSIX file calls, and a failure that is reported leaves through StopWithOsError as a
 * FatalStop. A write goes from PrepareFile or StartFile to OpenTemp, which opens a temporary file,
 * then through Append, and ends in Commit, which links or renames it into place. Between those
 * steps a PendingFile owns the descriptor and the temporary name, and its destructor gives up
 * whatever Commit has not used. Reading, comparing and walking folders stand apart from this and
 * share no state with it.
 */
#include "md/md_disk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include "base/shown_text.h"
#include "text/fatal_stop.h"
#include "text/string_ops.h"

namespace prsloom {

namespace {

// Takes the error as a value, because building the report may itself change errno.
[[noreturn]] void StopWithOsError(std::string_view what, const std::string& name, int error) {
  std::string report = "prsloom-md: cannot ";
  report += what;
  report += " ";
  report += ShownName(name);
  report += ": ";
  report += std::strerror(error);
  throw FatalStop{report};
}

// c_str() ends at the first NUL, so without this check a name such as "a", NUL, "b" would reach
// the system as "a", a different file.
bool HasNul(const std::string& name) { return name.find('\0') != std::string::npos; }

// Owns a descriptor; closes it without a report when the run stops early.
struct Descriptor {
  // -1 means that nothing is owned; whoever takes the descriptor over must set it, or it is closed
  // twice.
  int Fd = -1;
  explicit Descriptor(int fd) : Fd(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (Fd >= 0) ::close(Fd);
  }
};

void CloseReporting(Descriptor& file, const std::string& name) {
  // The descriptor is given up before close: if close fails, the stop unwinds through ~Descriptor,
  // which must not close the number again, as another thread may have been given it by then.
  const int fd = file.Fd;
  file.Fd = -1;
  if (::close(fd) != 0) StopWithOsError("close", name, errno);
}

void WriteAllBytes(int fd, const std::string& name, std::string_view bytes) {
  while (!bytes.empty()) {
    // write may take fewer bytes than it was offered, so the loop drops what was taken and offers
    // the rest; a call broken off by a signal is simply repeated.
    const ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
    if (wrote < 0) {
      if (errno == EINTR) continue;
      StopWithOsError("write", name, errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
}

// The folder part of `name`, with its slash: "posts/" for "posts/a.var".
std::string FolderPart(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

// New files get the bits that the umask leaves of 0666, as a plain create would.
mode_t NewFileMode() {
  // umask can only be read by setting it, so it is set to 0 and put back at once. With a umask of
  // 022 the result is 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// Decides how PrepareFile writes: Nothing allows a file without a name to be linked in, Other
// needs a rename over what is there, and Bytes needs no write.
enum class Holding { Nothing, Other, Bytes };

// What `name` holds now: nothing (no such file), something else, or `bytes`.
Holding WhatItHolds(const std::string& name, const std::string& bytes) {
  struct stat info;
  // lstat, not stat, so that a link pointing nowhere counts as Other: the link itself occupies the
  // name. An error besides ENOENT is Other too, since it does not show that the name is free.
  if (::lstat(name.c_str(), &info) != 0) return errno == ENOENT ? Holding::Nothing : Holding::Other;
  if (S_ISLNK(info.st_mode) && ::stat(name.c_str(), &info) != 0) return Holding::Other;
  // The size is compared first, so a file of another length is never read.
  if (!S_ISREG(info.st_mode) || static_cast<std::uint64_t>(info.st_size) != bytes.size()) {
    return Holding::Other;
  }
  return ReadFileBytes(name) == bytes ? Holding::Bytes : Holding::Other;
}

// A new file is written as a file without a name in its folder and linked
// in under its name whole: one change to the folder instead of a create and a
// rename. The link goes through /proc, which some systems lack.
bool CanLinkUnnamedFiles() {
  // Looked up once and kept for the whole run.
  static const bool can = ::access("/proc/self/fd", X_OK) == 0;
  return can;
}

std::string ProcPathOf(int fd) { return "/proc/self/fd/" + DecimalText(static_cast<unsigned>(fd)); }

// A name for a temporary file beside `name` that nothing holds yet.
std::string FreeTempName(const std::string& name) {
  // mkstemp fills in the X's within the string and creates the file. That file is removed again
  // because linkat, which will use the name, refuses one that exists.
  std::string pattern = FolderPart(name) + ".prsloom-md-XXXXXX";
  Descriptor file(::mkstemp(pattern.data()));
  if (file.Fd < 0) StopWithOsError("create a temporary file for", name, errno);
  ::unlink(pattern.c_str());
  return pattern;
}

}  // namespace

PathKind KindOfPath(const std::string& name) {
  struct stat info;
  // A failure of stat of whatever kind counts as Missing, a link that points nowhere among them.
  if (name.empty() || HasNul(name) || ::stat(name.c_str(), &info) != 0) return PathKind::Missing;
  if (S_ISREG(info.st_mode)) return PathKind::File;
  if (S_ISDIR(info.st_mode)) return PathKind::Folder;
  return PathKind::Other;
}

std::optional<FileStamp> StampOfFile(const std::string& name) {
  struct stat info;
  if (name.empty() || HasNul(name) || ::stat(name.c_str(), &info) != 0 ||
      !S_ISREG(info.st_mode)) {
    return std::nullopt;
  }
  // Seconds and nanoseconds become one number: 2 s and 5 ns give 2000000005.
  auto ns = [](const timespec& time) {
    return std::int64_t{time.tv_sec} * 1000000000 + std::int64_t{time.tv_nsec};
  };
  return FileStamp{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
                   static_cast<std::uint64_t>(info.st_size), ns(info.st_mtim), ns(info.st_ctim)};
}

std::int64_t WallClockNs() {
  timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  return std::int64_t{now.tv_sec} * 1000000000 + std::int64_t{now.tv_nsec};
}

std::vector<std::string> FolderEntries(const std::string& name) {
  std::vector<std::string> names;
  VisitFolderEntries(name, [&](const std::string& entry, PathKind) { names.push_back(entry); });
  return names;
}

void VisitFolderEntries(const std::string& name,
                        const std::function<void(const std::string& entry, PathKind kind)>& visit) {
  DIR* folder = ::opendir(name.c_str());
  if (folder == nullptr) StopWithOsError("open the folder", name, errno);
  std::string bytes;  // the names, one after the other
  // Offsets rather than views, because bytes may move as it grows.
  struct Span {
    std::size_t At, Size;
    unsigned char Type;  // the folder's word on what it is, or DT_UNKNOWN
  };
  std::vector<Span> spans;
  // readdir returns null both at the end and on failure; only errno tells them apart, so it is
  // cleared before each call.
  errno = 0;
  while (const dirent* entry = ::readdir(folder)) {
    const std::string_view entryName = entry->d_name;
    if (entryName != "." && entryName != "..") {
      spans.push_back({bytes.size(), entryName.size(), entry->d_type});
      bytes += entryName;
    }
    errno = 0;
  }
  // Saved before closedir can overwrite it. The folder is closed before the first visit, so a
  // visitor that walks into subfolders does not keep a descriptor open for each level.
  const int error = errno;
  ::closedir(folder);
  if (error != 0) StopWithOsError("read the folder", name, error);
  auto nameAt = [&](const Span& span) {
    return std::string_view(bytes).substr(span.At, span.Size);
  };
  // Views compare as unsigned bytes whatever the locale, so "B" comes before "a".
  std::sort(spans.begin(), spans.end(),
            [&](const Span& a, const Span& b) { return nameAt(a) < nameAt(b); });
  const std::string prefix = name.empty() || name.back() == '/' ? name : name + "/";
  // One string serves all the visits, so a visitor must copy a name that it wants to keep.
  std::string entry;
  for (const Span& span : spans) {
    entry.assign(nameAt(span));
    // A link, or a file system that does not say, needs a look of its own.
    PathKind kind = span.Type == DT_REG   ? PathKind::File
                    : span.Type == DT_DIR ? PathKind::Folder
                                          : PathKind::Other;
    // KindOfPath follows the link, so a link to a folder is handed over as a Folder.
    if (span.Type == DT_LNK || span.Type == DT_UNKNOWN) kind = KindOfPath(prefix + entry);
    visit(entry, kind);
  }
}

std::string ReadFileBytes(const std::string& name) {
  return ReadFileStart(name, std::string::npos);
}

std::string ReadFileStart(const std::string& name, std::size_t limit) {
  if (HasNul(name)) StopWithOsError("open", name, ENOENT);
  Descriptor file(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.Fd < 0) StopWithOsError("open", name, errno);
  std::string bytes;
  char buffer[1 << 16];
  while (bytes.size() < limit) {
    // Never asks for more than is still wanted: with a limit of 100000 the first read asks for
    // 65536 bytes and, if it gets them, the next for 34464.
    const std::size_t room = std::min(sizeof buffer, limit - bytes.size());
    const ssize_t got = ::read(file.Fd, buffer, room);
    if (got < 0) {
      if (errno == EINTR) continue;
      StopWithOsError("read", name, errno);
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  CloseReporting(file, name);
  return bytes;
}

void MakeFolders(const std::string& name) {
  if (name.empty() || KindOfPath(name) == PathKind::Folder) return;
  // Trailing slashes go first, or the folder above "a/b/" would come out as "a/b" itself. Here it
  // is "a", which is made before "a/b/". For "/a" the slash is at 0 and the recursion ends.
  std::string above = name;
  while (above.size() > 1 && above.back() == '/') above.pop_back();
  const std::size_t slash = above.rfind('/');
  if (slash != std::string::npos && slash > 0) MakeFolders(above.substr(0, slash));
  // EEXIST is accepted because another thread or process may have made the folder since KindOfPath
  // looked.
  if (::mkdir(name.c_str(), 0777) != 0 && errno != EEXIST) {
    StopWithOsError("make the folder", name, errno);
  }
}

bool ReplaceFile(const std::string& name, const std::string& bytes) {
  return PrepareFile(name, bytes).Commit();
}

PendingFile::PendingFile(PendingFile&& other) noexcept
    : name_(std::move(other.name_)),
      temp_(std::move(other.temp_)),
      named_(other.named_),
      unnamed_(other.unnamed_) {
  // A moved-from string need not be empty, and a name left in it would make the other object's
  // destructor delete the file that this one now owns.
  other.temp_.clear();
  other.named_ = other.unnamed_ = -1;
}

PendingFile& PendingFile::operator=(PendingFile&& other) noexcept {
  // Without this test, assigning an object to itself would discard its own temporary file.
  if (this != &other) {
    Discard();
    name_ = std::move(other.name_);
    temp_ = std::move(other.temp_);
    named_ = other.named_;
    unnamed_ = other.unnamed_;
    other.temp_.clear();
    other.named_ = other.unnamed_ = -1;
  }
  return *this;
}

PendingFile::~PendingFile() { Discard(); }

// Leaves every member it handles in the empty state, so a second call does nothing. Failures are
// ignored, since it runs in the destructor.
void PendingFile::Discard() noexcept {
  if (named_ >= 0) ::close(named_);
  named_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
  if (unnamed_ >= 0) ::close(unnamed_);  // a file without a name goes with its descriptor
  unnamed_ = -1;
}

bool PendingFile::Commit() {
  if (unnamed_ >= 0) {
    Descriptor file(unnamed_);
    // Descriptor owns the number from here on, even when a stop unwinds, so Discard must no longer
    // see it.
    unnamed_ = -1;
    const std::string proc = ProcPathOf(file.Fd);
    // Following the /proc link gives the open file its name. linkat never replaces an existing
    // name, which is why EEXIST has its own way out below.
    if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, name_.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      if (errno != EEXIST) StopWithOsError("replace", name_, errno);
      // Something took the name since it was looked at: replace it after all.
      std::string temp = FreeTempName(name_);
      if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) != 0) {
        StopWithOsError("replace", name_, errno);
      }
      // Set only once the link exists, so Discard cannot remove a file that is not ours; the
      // rename below then does the replacing.
      temp_ = std::move(temp);
    }
    CloseReporting(file, name_);
  }
  // Still open only for a file from StartFile. It is closed before the rename, so an error that
  // shows up at close leaves the old file in place.
  if (named_ >= 0) {
    Descriptor file(named_);
    named_ = -1;
    CloseReporting(file, temp_);
  }
  // With no temporary name left, either the link above put the file in place, or name_ is empty
  // because PrepareFile found nothing to change.
  if (temp_.empty()) return !name_.empty();
  if (::rename(temp_.c_str(), name_.c_str()) != 0) StopWithOsError("replace", name_, errno);
  // Cleared only after the rename worked; when it fails, Discard still removes the temporary file.
  temp_.clear();
  return true;
}

bool FileHolds(const std::string& name, const std::string& bytes) {
  struct stat info;
  if (HasNul(name) || ::stat(name.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
      static_cast<std::uint64_t>(info.st_size) != bytes.size()) {
    return false;
  }
  Descriptor file(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.Fd < 0) return false;
  std::string_view left = bytes;
  char buffer[1 << 14];
  for (;;) {
    const ssize_t got = ::read(file.Fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    // The end of the file is a match only if all the expected bytes have been seen.
    if (got <= 0) return got == 0 && left.empty();
    const std::size_t size = static_cast<std::size_t>(got);
    // The size test covers a file that has grown since stat.
    if (size > left.size() || left.substr(0, size) != std::string_view(buffer, size)) return false;
    left.remove_prefix(size);
  }
}

void RemoveFile(const std::string& name) {
  if (HasNul(name)) return;
  if (::unlink(name.c_str()) != 0 && errno != ENOENT) StopWithOsError("remove", name, errno);
}

void PendingFile::Append(std::string_view bytes) {
  WriteAllBytes(OpenFd(), temp_.empty() ? name_ : temp_, bytes);
}

void PendingFile::WriteAt(std::uint64_t at, std::string_view bytes) {
  const std::string& name = temp_.empty() ? name_ : temp_;
  while (!bytes.empty()) {
    // pwrite leaves the descriptor's own position alone, so a later Append still goes to the end.
    // pread in ReadBack is used for the same reason.
    const ssize_t wrote = ::pwrite(OpenFd(), bytes.data(), bytes.size(), static_cast<off_t>(at));
    if (wrote < 0) {
      if (errno == EINTR) continue;
      StopWithOsError("write", name, errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
    at += static_cast<std::uint64_t>(wrote);
  }
}

void PendingFile::ReadBack(const std::function<void(std::string_view block)>& take) {
  const std::string& name = temp_.empty() ? name_ : temp_;
  char buffer[1 << 16];
  for (off_t at = 0;;) {
    const ssize_t got = ::pread(OpenFd(), buffer, sizeof buffer, at);
    if (got < 0) {
      if (errno == EINTR) continue;
      StopWithOsError("read", name, errno);
    }
    if (got == 0) return;
    take(std::string_view(buffer, static_cast<std::size_t>(got)));
    at += got;
  }
}

void PendingFile::OpenTemp(bool unnamed) {
  const std::string& name = name_;
  if (unnamed && CanLinkUnnamedFiles()) {
    const std::string folder = FolderPart(name);
    // Opened for reading too, for ReadBack. The system applies the umask to 0666 here, which
    // mkstemp below does not do.
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd >= 0) {
      unnamed_ = fd;
      return;
    }
    // Not every file system has files without a name: a named one does.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
      StopWithOsError("create a temporary file for", name, errno);
    }
  }
  static const mode_t mode = NewFileMode();
  // In the same folder, so that the rename stays within one file system; the leading dot makes
  // CollectFolder pass it over.
  std::string pattern = FolderPart(name) + ".prsloom-md-XXXXXX";
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) StopWithOsError("create a temporary file for", name, errno);
  // Both members are set before fchmod can fail, so that Discard cleans up.
  named_ = fd;
  temp_ = pattern;
  if (::fchmod(fd, mode) != 0) StopWithOsError("set the mode of", temp_, errno);
}

PendingFile PrepareFile(const std::string& name, const std::string& bytes) {
  if (HasNul(name)) StopWithOsError("write", name, ENOENT);
  PendingFile pending;
  const Holding holding = WhatItHolds(name, bytes);
  // The name is still empty here, which makes Commit return false.
  if (holding == Holding::Bytes) return pending;
  pending.name_ = name;
  pending.OpenTemp(holding == Holding::Nothing);
  pending.Append(bytes);
  // A named file can be closed now and reopened by nobody, so waiting files hold no descriptor.
  // One without a name must stay open, or it would vanish.
  if (pending.named_ >= 0) {
    Descriptor file(pending.named_);
    pending.named_ = -1;
    CloseReporting(file, pending.temp_);
  }
  return pending;
}

PendingFile StartFile(const std::string& name) {
  if (HasNul(name)) StopWithOsError("write", name, ENOENT);
  PendingFile pending;
  pending.name_ = name;
  // Tries for a file without a name even if `name` exists; Commit then takes its EEXIST path.
  pending.OpenTemp(true);
  return pending;
}

}  // namespace prsloom
