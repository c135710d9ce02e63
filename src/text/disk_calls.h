// The system calls that the units of the disk layer (disk, page_write,
// mapped_file, disk_peek, old_pages) share; no other unit includes this.
#ifndef PRSLOOM_TEXT_DISK_CALLS_H_
#define PRSLOOM_TEXT_DISK_CALLS_H_

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/disk.h"

namespace prsloom {

// One read or write call never asks for more than this, which every platform
// accepts.
constexpr std::size_t MaxChunk = std::size_t{1} << 30;

// Stops the run with the report of a failed operation on `name`.
[[noreturn]] void StopWithOsError(std::string_view what, std::string_view name, int error);

// True when `name` holds a NUL byte, which would cut the C string short.
inline bool HoldsNul(const std::string& name) { return name.find('\0') != std::string::npos; }

// Closes `fd` when it is open, reporting nothing.
void CloseQuietly(int fd);

// open(), tried again when a signal cuts it short; binary, closed on exec.
int OpenRetrying(const std::string& name, int flags);

// Opens `name` for reading, not blocking and not taking a terminal, so that
// opening a pipe or a device has no effect; -1 with errno when it cannot.
int OpenForLooking(const std::string& name);

// Fills `info` for the open descriptor `fd`; 0, or -1 with errno set.
int StatDescriptor(int fd, struct stat& info);

FileIdentity IdentityOf(const struct stat& info);

// ftruncate(), tried again when a signal cuts it short; 0, or -1 with errno.
int TruncateDescriptor(int fd, std::uint64_t size);

}  // namespace prsloom

#endif  // PRSLOOM_TEXT_DISK_CALLS_H_
