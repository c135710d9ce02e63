#include "text/disk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstring>
#include <utility>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "text/disk_calls.h"
#include "text/kept_inputs.h"
#include "text/mapped_file.h"
#include "text/old_pages.h"
#include "text/run_state.h"
#include "text/string_ops.h"

namespace prsloom {

namespace {

unsigned long ioCalls = 0;
unsigned long failAtCall = 0;  // 0: the seam is disarmed
int failError = 0;

int OpenDescriptor(const std::string& name, int flags) {
  if (IoCallFails()) return -1;
  return OpenRetrying(name, flags);
}

}  // namespace

FileIdentity DescriptorIdentity(int fd) {
  struct stat info;
  if (StatDescriptor(fd, info) != 0) return {};
  return IdentityOf(info);
}

OpenFile::OpenFile(OpenFile&& other) noexcept
    : Fd(std::exchange(other.Fd, -1)),
      Name(std::move(other.Name)),
      Identity(other.Identity),
      MadeAnew(other.MadeAnew),
      KeptBefore(other.KeptBefore),
      OverOldPage(std::exchange(other.OverOldPage, false)),
      OldSize(other.OldSize),
      InPlace(other.InPlace),
      SameSoFar(other.SameSoFar),
      WriteFrom(other.WriteFrom),
      PiecesPending(std::exchange(other.PiecesPending, false)),
      ReadsEmpty(other.ReadsEmpty) {}

OpenFile& OpenFile::operator=(OpenFile&& other) noexcept {
  if (this != &other) {
    EmptyIfUnwritten(*this);
    CloseQuietly(Fd);
    Fd = std::exchange(other.Fd, -1);
    Name = std::move(other.Name);
    Identity = other.Identity;
    MadeAnew = other.MadeAnew;
    KeptBefore = other.KeptBefore;
    OverOldPage = std::exchange(other.OverOldPage, false);
    OldSize = other.OldSize;
    InPlace = other.InPlace;
    SameSoFar = other.SameSoFar;
    WriteFrom = other.WriteFrom;
    PiecesPending = std::exchange(other.PiecesPending, false);
    ReadsEmpty = other.ReadsEmpty;
  }
  return *this;
}

OpenFile::~OpenFile() {
  EmptyIfUnwritten(*this);
  CloseQuietly(Fd);
}

std::string OsReport(std::string_view what, std::string_view name, int error) {
  std::string report = State.ProgramName + ": cannot ";
  report += what;
  report += " ";
  report += Printable(name);
  report += ": ";
  report += std::strerror(error);
  return report;
}

bool IoCallFails() {
  ++ioCalls;
  if (failAtCall == 0 || ioCalls != failAtCall) return false;
  failAtCall = 0;
  errno = failError;
  return true;
}

void FailIoCall(unsigned long n, int error) {
  failAtCall = n == 0 ? 0 : ioCalls + n;
  failError = error;
}

unsigned long IoCallCount() { return ioCalls; }

bool IsRegularFile(const std::string& name) {
  if (name.empty() || HoldsNul(name)) return false;
  struct stat info;
  if (::stat(name.c_str(), &info) != 0) return false;
  return S_ISREG(info.st_mode);
}

bool OpenRegularFile(const std::string& name, OpenFile& file, std::uint64_t& size) {
  if (name.empty() || HoldsNul(name)) return false;
  // Not blocking and not taking a terminal, so that opening a pipe or a
  // device, which then counts as missing, has no effect.
  const int fd = OpenForLooking(name);
  if (fd < 0) {
    // Whether it exists decides between missing and a failure to open.
    const int error = errno;
    if (!IsRegularFile(name)) return false;
    StopWithOsError("open", name, error);
  }
  OpenFile opened(fd, name);
  struct stat info;
  if (StatDescriptor(fd, info) != 0) StopWithOsError("open", name, errno);
  if (!S_ISREG(info.st_mode)) return false;
  if (IoCallFails()) StopWithOsError("open", name, errno);
  size = info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
  opened.Identity = IdentityOf(info);
  if (EmptyOldPageOf(opened.Identity, name)) size = 0;
  if (IsEarlyPage(opened.Identity)) {
    size = 0;
    opened.ReadsEmpty = true;
  }
  file = std::move(opened);
  return true;
}

OpenFile OpenForReading(const std::string& name) {
  if (HoldsNul(name)) StopWithOsError("open", name, ENOENT);
  const int fd = OpenDescriptor(name, O_RDONLY);
  if (fd < 0) StopWithOsError("open", name, errno);
  OpenFile file(fd, name);
  EmptyOldPageOpenedAs(file.Fd, name);
  return file;
}

namespace {

// No page was found in place yet: each is made anew, until one is there.
bool pagesMadeAnew = true;

// Opens the existing regular page `name`, which holds some bytes, for writing
// over them without cutting it short. Truncating would free its blocks and
// have the system write the whole file out again after the close, even when
// the same bytes come back. False, opening nothing, for anything else (a pipe
// or a device is never opened here): the plain creation takes it then,
// failure and all.
bool OpenOldPage(const std::string& name, OpenFile& page) {
#ifdef _WIN32
  (void)name;
  (void)page;
  return false;
#else
  struct stat info;
  if (::stat(name.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) return false;
  const int fd = OpenRetrying(name, O_RDWR | O_CREAT);
  if (fd < 0) return false;
  OpenFile opened(fd, name);
  if (StatDescriptor(fd, info) != 0 || !S_ISREG(info.st_mode)) return false;
  opened.Identity = IdentityOf(info);
  // Where standard output or error writes too, what they add meanwhile goes
  // where the truncation leaves it: that file takes the plain creation.
  if (IsStandardStream(opened.Identity)) return false;
  AddUnemptiedPage(fd, opened.Identity);
  opened.OverOldPage = true;
  opened.OldSize = static_cast<std::uint64_t>(info.st_size);
  page = std::move(opened);
  return true;
#endif
}

}  // namespace

OpenFile CreateForWriting(const std::string& name) {
  // A NUL would cut the name short and create a different file.
  if (HoldsNul(name)) StopWithOsError("create", name, EINVAL);
  if (IoCallFails()) StopWithOsError("create", name, errno);
  // A file made anew is none of the files kept in memory and needs no test
  // of its identity. Where it cannot be made so, the plain creation below
  // does what it always did, failure and all; once a page was there, the
  // rest of the run goes to it at once.
  if (pagesMadeAnew) {
    const int fd = OpenRetrying(name, O_WRONLY | O_CREAT | O_EXCL);
    if (fd >= 0) {
      OpenFile created(fd, name);
      created.MadeAnew = true;
      created.KeptBefore = KeptCount();
      return created;
    }
    pagesMadeAnew = false;
  }
  OpenFile page;
  if (OpenOldPage(name, page)) {
    // Its old bytes are never seen by the run: a kept copy is stale.
    ForgetKeptFile(page.Identity);
    return page;
  }
  const int fd = OpenRetrying(name, O_WRONLY | O_CREAT | O_TRUNC);
  if (fd < 0) StopWithOsError("create", name, errno);
  OpenFile created(fd, name);
  // Truncated now: a kept copy of the file, under whatever name, is stale.
  created.Identity = DescriptorIdentity(fd);
  ForgetKeptFile(created.Identity);
  return created;
}

std::size_t ReadSome(OpenFile& file, char* buffer, std::size_t size) {
  if (size > MaxChunk) size = MaxChunk;
  if (IoCallFails()) StopWithOsError("read", file.Name, errno);
  for (;;) {
    const auto got = ::read(file.Fd, buffer, static_cast<unsigned>(size));
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) StopWithOsError("read", file.Name, errno);
  }
}

#ifndef _WIN32
void SeekTo(OpenFile& file, std::uint64_t offset) {
  const auto to = static_cast<off_t>(offset);
  if (::lseek(file.Fd, to, SEEK_SET) != to) StopWithOsError("read", file.Name, errno);
}
#else
void SeekTo(OpenFile& file, std::uint64_t offset) {
  const auto to = static_cast<long long>(offset);
  if (::_lseeki64(file.Fd, to, SEEK_SET) != to) StopWithOsError("read", file.Name, errno);
}
#endif

void Rewind(OpenFile& file) { SeekTo(file, 0); }

namespace {

// Reads the open file to its end, or until `expected` bytes are in when it is
// not 0: the size is known then, and no further call is needed to see the end.
FileBytes ReadOpenFile(OpenFile& file, std::uint64_t expected) {
  if (file.ReadsEmpty) {
    Close(file);
    return {};
  }
  // Reading on to the end serves files that report no size.
  std::size_t capacity = expected == 0 ? 4096 : static_cast<std::size_t>(expected);
  FileBytes contents{std::unique_ptr<char[]>(new char[capacity]), 0};
  AdviseHugePages(contents.Data.get(), capacity);
  for (;;) {
    if (contents.Size == capacity) {
      if (expected != 0) break;
      std::unique_ptr<char[]> grown(new char[2 * capacity]);
      std::memcpy(grown.get(), contents.Data.get(), contents.Size);
      contents.Data = std::move(grown);
      capacity *= 2;
    }
    const std::size_t got =
        ReadSome(file, contents.Data.get() + contents.Size, capacity - contents.Size);
    if (got == 0) break;
    contents.Size += got;
  }
  Close(file);
  return contents;
}

// As ReadOpenFile, into a string, which a caller can keep as a result.
std::string ReadOpenFileToString(OpenFile& file, std::uint64_t expected) {
  const std::size_t size = expected == 0 ? 4096 : static_cast<std::size_t>(expected);
  std::string contents;
  contents.reserve(size);
  // Advised before the bytes are touched: the zero-filling below faults the
  // pages in, and with huge pages it takes few faults.
  AdviseHugePages(contents.data(), contents.capacity());
  contents.resize(size);
  std::size_t used = 0;
  for (;;) {
    if (used == contents.size()) {
      if (expected != 0) break;
      contents.resize(contents.size() * 2);
    }
    const std::size_t got = ReadSome(file, contents.data() + used, contents.size() - used);
    if (got == 0) break;
    used += got;
  }
  contents.resize(used);
  Close(file);
  return contents;
}

}  // namespace

std::string ReadWholeFile(const std::string& name) {
  OpenFile file = OpenForReading(name);
  struct stat info;
  std::uint64_t expected = 0;
  if (StatDescriptor(file.Fd, info) == 0 && info.st_size > 0)
    expected = static_cast<std::uint64_t>(info.st_size);
  return ReadOpenFileToString(file, expected);
}

FileBytes ReadWholeFileBytes(OpenFile& file, std::uint64_t size) {
  return ReadOpenFile(file, size);
}

void Close(OpenFile& file) {
  EmptyIfUnwritten(file);
  const int fd = std::exchange(file.Fd, -1);
  if (fd < 0) return;
  if (IoCallFails()) {
    const int error = errno;
    ::close(fd);
    StopWithOsError("close", file.Name, error);
  }
  if (::close(fd) != 0 && errno != EINTR) StopWithOsError("close", file.Name, errno);
}

}  // namespace prsloom
