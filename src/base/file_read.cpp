/*
 * Reads files and what stat says of them, given either a name or a path beneath a folder held
 * open. Both ways of opening end in one loop, ReadOpenFile, which reads to the limit or the end
 * and closes the file itself, so that a failed close is reported too. FileHolds has a loop of its
 * own, as it compares block by block and never holds the whole file.
 */
#include "base/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "base/confined_tree.h"

namespace prsloom {

namespace {

// The system's calls stop at the first NUL, so "a\0b" would reach the file "a".
bool HasNul(const std::string& name) { return name.find('\0') != std::string::npos; }

std::int64_t Nanoseconds(const timespec& time) {
  return std::int64_t{time.tv_sec} * 1000000000 + std::int64_t{time.tv_nsec};
}

}  // namespace

PathKind KindOfPath(const std::string& name) {
  struct stat info;
  if (name.empty() || HasNul(name) || ::stat(name.c_str(), &info) != 0) return PathKind::Missing;
  if (S_ISREG(info.st_mode)) return PathKind::File;
  if (S_ISDIR(info.st_mode)) return PathKind::Folder;
  return PathKind::Other;
}

bool IsSymbolicLink(const std::string& name) {
  struct stat info;
  return !name.empty() && !HasNul(name) && ::lstat(name.c_str(), &info) == 0 &&
         S_ISLNK(info.st_mode);
}

std::optional<FileStamp> StampOfFile(const std::string& name) {
  struct stat info;
  if (name.empty() || HasNul(name) || ::stat(name.c_str(), &info) != 0 ||
      !S_ISREG(info.st_mode)) {
    return std::nullopt;
  }
  return FileStamp{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
                   static_cast<std::uint64_t>(info.st_size), Nanoseconds(info.st_mtim),
                   Nanoseconds(info.st_ctim)};
}

std::int64_t WallClockNs() {
  timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  return Nanoseconds(now);
}

namespace {

// Reads the open `file`, named `name`, up to `limit` bytes, and closes it.
Result<std::string> ReadOpenFile(HeldFd& file, const std::string& name, std::size_t limit) {
  std::string bytes;
  char buffer[1 << 16];
  while (bytes.size() < limit) {
    // A read asks for no more than the limit leaves: with a limit of 100,000, the first asks for
    // 65,536 and, if that is filled, the second for 34,464.
    const std::size_t room = std::min(sizeof buffer, limit - bytes.size());
    const ssize_t got = ::read(file.Fd, buffer, room);
    if (got < 0) {
      if (errno == EINTR) continue;
      return Failed("read", name, errno);
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  // The descriptor is -1 before close runs, so HeldFd does not close the same number again, which
  // by then may belong to another open file.
  if (::close(std::exchange(file.Fd, -1)) != 0) return Failed("close", name, errno);
  return bytes;
}

}  // namespace

Result<std::string> ReadFileBytes(const std::string& name) {
  return ReadFileStart(name, std::string::npos);
}

Result<std::string> ReadFileStart(const std::string& name, std::size_t limit) {
  if (HasNul(name)) return Failed("open", name, ENOENT);
  HeldFd file(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.Fd < 0) return Failed("open", name, errno);
  return ReadOpenFile(file, name, limit);
}

Result<std::string> ReadFileBeneath(int rootFd, const std::string& path, std::size_t limit) {
  HeldFd file(OpenBeneath(rootFd, path, BeneathHow{}));
  if (file.Fd < 0) return Failed("open", path, errno);
  return ReadOpenFile(file, path, limit);
}

bool FileHolds(const std::string& name, std::string_view bytes) {
  struct stat info;
  // The size is compared first, so a file of another length is not read at all.
  if (HasNul(name) || ::stat(name.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
      static_cast<std::uint64_t>(info.st_size) != bytes.size()) {
    return false;
  }
  HeldFd file(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.Fd < 0) return false;
  std::string_view left = bytes;
  char buffer[1 << 14];
  for (;;) {
    const ssize_t got = ::read(file.Fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    // The end counts as a match just when no bytes are left over: the file may have shrunk since
    // its size was taken.
    if (got <= 0) return got == 0 && left.empty();
    const std::size_t size = static_cast<std::size_t>(got);
    if (size > left.size() || left.substr(0, size) != std::string_view(buffer, size)) return false;
    left.remove_prefix(size);
  }
}

}  // namespace prsloom
