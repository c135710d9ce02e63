// Files as the companions read them: what a name denotes, its stamp, and its
// bytes read whole or in part. Names are used as given, relative to the
// current folder; a name holding a NUL byte names no file.
#ifndef PRSLOOM_BASE_FILE_READ_H_
#define PRSLOOM_BASE_FILE_READ_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/status.h"

namespace prsloom {

// What a name denotes, a link followed.
enum class PathKind { Missing, File, Folder, Other };
PathKind KindOfPath(const std::string& name);

// True when `name` itself is a symbolic link, whatever it leads to.
bool IsSymbolicLink(const std::string& name);

// What stat says of a file: enough to tell, without reading it, that it is
// not the file it was.
struct FileStamp {
  std::uint64_t Device = 0;
  std::uint64_t Inode = 0;
  std::uint64_t Size = 0;
  std::int64_t ModifiedNs = 0;  // since 1970, as the file system keeps it
  std::int64_t ChangedNs = 0;   // the inode's change: any write, rename or chmod sets it
};

// The stamp of `name`, a link followed; nullopt when it is no regular file.
std::optional<FileStamp> StampOfFile(const std::string& name);

// The wall clock, in ns since 1970, the clock of file times.
std::int64_t WallClockNs();

// Reads `name` whole. A failure is "open", "read" or "close" of `name`.
Result<std::string> ReadFileBytes(const std::string& name);

// Reads at most `limit` bytes from the start of `name`, as ReadFileBytes.
Result<std::string> ReadFileStart(const std::string& name, std::size_t limit);

// Reads `path` (names joined by "/") beneath the folder `rootFd`, whole or
// its first `limit` bytes, by descriptors: a link on the way or in its place
// is refused (ELOOP), and so is a path that leaves the folder (EXDEV).
Result<std::string> ReadFileBeneath(int rootFd, const std::string& path,
                                    std::size_t limit = std::string::npos);

// True when `name` is a file (or a link to one) that holds `bytes`; false
// for anything else, a failure to read it among them.
bool FileHolds(const std::string& name, std::string_view bytes);

}  // namespace prsloom

#endif  // PRSLOOM_BASE_FILE_READ_H_
