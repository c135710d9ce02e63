#include "text/disk_calls.h"

#include <fcntl.h>
#include <sys/types.h>

#include <cerrno>

#ifdef _WIN32
#include <io.h>
#else
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "text/fatal_stop.h"

#ifndef O_BINARY
#define O_BINARY 0
#endif
#ifndef O_CLOEXEC
#define O_CLOEXEC 0
#endif
#ifndef O_NONBLOCK
#define O_NONBLOCK 0
#endif
#ifndef O_NOCTTY
#define O_NOCTTY 0
#endif

namespace prsloom {

void StopWithOsError(std::string_view what, std::string_view name, int error) {
  throw FatalStop{OsReport(what, name, error)};
}

void CloseQuietly(int fd) {
  if (fd >= 0) ::close(fd);
}

int OpenRetrying(const std::string& name, int flags) {
  int fd;
  do {
    fd = ::open(name.c_str(), flags | O_BINARY | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

int OpenForLooking(const std::string& name) {
  return OpenRetrying(name, O_RDONLY | O_NONBLOCK | O_NOCTTY);
}

// The C library makes fstat a newfstatat of the empty name, which the kernel
// has to read and test before it turns to the descriptor; on x86-64 the plain
// fstat call goes to the descriptor at once and fills the same structure.
int StatDescriptor(int fd, struct stat& info) {
#if defined(__linux__) && defined(__x86_64__) && !defined(__ILP32__) && defined(SYS_fstat)
  return static_cast<int>(::syscall(SYS_fstat, fd, &info));
#else
  return ::fstat(fd, &info);
#endif
}

FileIdentity IdentityOf(const struct stat& info) {
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

int TruncateDescriptor(int fd, std::uint64_t size) {
#ifdef _WIN32
  return ::_chsize(fd, static_cast<long>(size));
#else
  int result;
  do {
    result = ::ftruncate(fd, static_cast<off_t>(size));
  } while (result != 0 && errno == EINTR);
  return result;
#endif
}

}  // namespace prsloom
