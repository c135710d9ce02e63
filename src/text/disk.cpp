#include "text/disk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>

#ifdef _WIN32
#include <io.h>
#else
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "text/fatal_stop.h"
#include "text/kept_inputs.h"
#include "text/run_state.h"
#include "text/string_ops.h"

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

namespace {

unsigned long ioCalls = 0;
unsigned long failAtCall = 0;  // 0: the seam is disarmed
int failError = 0;

// One read or write call never asks for more than this, which every platform
// accepts.
constexpr std::size_t MaxChunk = std::size_t{1} << 30;

[[noreturn]] void StopWithOsError(std::string_view what, std::string_view name, int error) {
  throw FatalStop{OsReport(what, name, error)};
}

bool HoldsNul(const std::string& name) { return name.find('\0') != std::string::npos; }

void CloseQuietly(int fd) {
  if (fd >= 0) ::close(fd);
}

// open(), tried again when a signal cuts it short.
int OpenRetrying(const std::string& name, int flags) {
  int fd;
  do {
    fd = ::open(name.c_str(), flags | O_BINARY | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

int OpenDescriptor(const std::string& name, int flags) {
  if (IoCallFails()) return -1;
  return OpenRetrying(name, flags);
}

// Fills `info` for the open descriptor `fd`; 0, or -1 with errno set. The C
// library makes fstat a newfstatat of the empty name, which the kernel has to
// read and test before it turns to the descriptor; on x86-64 the plain fstat
// call goes to the descriptor at once and fills the same structure.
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

// The old pages opened for writing and not emptied yet, by descriptor: the
// run must never see their old bytes. One at a time in a run, as pages do
// not nest.
struct UnemptiedPage {
  int Fd;
  FileIdentity Identity;
};
std::vector<UnemptiedPage> unemptiedPages;

// Takes the page on `fd` off the list; false when it was not on it.
bool TakeOffUnemptied(int fd) {
  for (auto page = unemptiedPages.begin(); page != unemptiedPages.end(); ++page) {
    if (page->Fd != fd) continue;
    unemptiedPages.erase(page);
    return true;
  }
  return false;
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

// A reading of the file `identity` is about to begin: an old page of that
// file is emptied now, as if it had been truncated when it was created. It
// is an ordinary page being written from then on.
bool EmptyOldPageOf(const FileIdentity& identity, std::string_view name) {
  for (const UnemptiedPage& page : unemptiedPages) {
    if (page.Identity != identity) continue;
    const int fd = page.Fd;
    TakeOffUnemptied(fd);
    if (TruncateDescriptor(fd, 0) != 0) StopWithOsError("create", name, errno);
    return true;
  }
  return false;
}

// As EmptyOldPageOf, for a descriptor opened for reading whose identity was
// not taken; no call at all while no old page waits.
void EmptyOldPageOpenedAs(int fd, std::string_view name) {
  if (unemptiedPages.empty()) return;
  EmptyOldPageOf(DescriptorIdentity(fd), name);
}

// True when the descriptor `fd` is an old page not emptied yet, as seen by a
// reading that must change nothing.
bool IsUnemptiedPage(int fd) {
  if (unemptiedPages.empty()) return false;
  const FileIdentity identity = DescriptorIdentity(fd);
  for (const UnemptiedPage& page : unemptiedPages)
    if (page.Identity == identity) return true;
  return false;
}

// The page being written in pieces while it is made, if any (descriptor -1
// when none): one at a time in a run, as pages do not nest.
int earlyPageFd = -1;
FileIdentity earlyPage;

// An old page closed or dropped before it was written ends empty, as it
// would have been from its creation; so does a page of which only some
// pieces were written.
void EmptyIfUnwritten(OpenFile& file) {
  if (file.PiecesPending) {
    file.PiecesPending = false;
    if (earlyPageFd == file.Fd) earlyPageFd = -1;
    (void)TruncateDescriptor(file.Fd, 0);
  }
  if (!file.OverOldPage) return;
  file.OverOldPage = false;
  if (TakeOffUnemptied(file.Fd)) (void)TruncateDescriptor(file.Fd, 0);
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
  int fd;
  do {
    fd = ::open(name.c_str(), O_RDONLY | O_BINARY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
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
  if (!unemptiedPages.empty() && EmptyOldPageOf(opened.Identity, name)) size = 0;
  if (earlyPageFd >= 0 && opened.Identity == earlyPage) {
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
  unemptiedPages.push_back({fd, opened.Identity});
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

void AdviseHugePages(char* data, std::size_t size) {
#ifdef MADV_HUGEPAGE
  if (size < HugePageMinimum) return;
  // Only whole huge pages inside the buffer can be given; the edges stay small.
  constexpr std::uintptr_t HugePage = std::uintptr_t{2} << 20;
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (start + HugePage - 1) & ~(HugePage - 1);
  const std::uintptr_t last = (start + size) & ~(HugePage - 1);
  if (first < last) {
    (void)::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
  }
#else
  (void)data;
  (void)size;
#endif
}

#ifndef _WIN32
namespace {

// The address ranges of the mappings in use; an empty entry has Length 0. A
// template maps at most one file, and templates nest, so a few suffice: past
// them a file is read instead.
constexpr int GuardedSlots = 16;

struct GuardedRange {
  std::atomic<std::uintptr_t> Start{0};
  std::atomic<std::size_t> Length{0};
  std::atomic<int> Cut{0};
};

GuardedRange guarded[GuardedSlots];
std::atomic<int> mappingsCut{0};  // mappings in use that were cut short

struct sigaction busActionBefore;
bool busHandlerInstalled = false;

// SIGBUS: a fault in a guarded range means that its file was cut short. Zero
// pages take the mapping's place (mmap is a plain system call here, safe in a
// handler), and the faulting access, run again, reads a zero.
void OnBusError(int signal, siginfo_t* info, void* /*context*/) {
  const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  for (GuardedRange& range : guarded) {
    const std::size_t length = range.Length.load(std::memory_order_relaxed);
    const std::uintptr_t start = range.Start.load(std::memory_order_relaxed);
    if (length == 0 || address < start || address - start >= length) continue;
    void* const replaced = ::mmap(reinterpret_cast<void*>(start), length, PROT_READ,
                                  MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    if (replaced == MAP_FAILED) break;
    if (range.Cut.exchange(1, std::memory_order_relaxed) == 0)
      mappingsCut.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  // Not a fault of ours: the action from before takes it, when the access
  // runs again, or at once for a signal that was sent.
  ::sigaction(SIGBUS, &busActionBefore, nullptr);
  if (info->si_code <= 0) ::raise(signal);
}

bool InstallBusHandler() {
  if (busHandlerInstalled) return true;
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_sigaction = OnBusError;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  if (::sigaction(SIGBUS, &action, &busActionBefore) != 0) return false;
  busHandlerInstalled = true;
  return true;
}

}  // namespace

bool MappedFile::Map(const OpenFile& file, std::uint64_t size) {
  if (slot_ >= 0 || size == 0 || size > SIZE_MAX / 2) return false;
  int slot = 0;
  while (slot < GuardedSlots && guarded[slot].Length.load(std::memory_order_relaxed) != 0) ++slot;
  if (slot == GuardedSlots || !InstallBusHandler()) return false;
  const auto length = static_cast<std::size_t>(size);
  // Populated at once: one call instead of a fault per page.
  void* const at = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_POPULATE, file.Fd, 0);
  if (at == MAP_FAILED) return false;
  GuardedRange& range = guarded[slot];
  range.Cut.store(0, std::memory_order_relaxed);
  range.Start.store(reinterpret_cast<std::uintptr_t>(at), std::memory_order_relaxed);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  range.Length.store(length, std::memory_order_relaxed);
  data_ = static_cast<const char*>(at);
  size_ = length;
  slot_ = slot;
  return true;
}

MappedFile::~MappedFile() {
  if (slot_ < 0) return;
  GuardedRange& range = guarded[slot_];
  range.Length.store(0, std::memory_order_relaxed);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (range.Cut.exchange(0, std::memory_order_relaxed) != 0)
    mappingsCut.fetch_sub(1, std::memory_order_relaxed);
  ::munmap(const_cast<char*>(data_), size_);
}

bool MappedFile::CutShort() const {
  return slot_ >= 0 && guarded[slot_].Cut.load(std::memory_order_relaxed) != 0;
}

bool AnyMappingCutShort() { return mappingsCut.load(std::memory_order_relaxed) != 0; }

void SeekTo(OpenFile& file, std::uint64_t offset) {
  const auto to = static_cast<off_t>(offset);
  if (::lseek(file.Fd, to, SEEK_SET) != to) StopWithOsError("read", file.Name, errno);
}
#else
// Windows: files are always read.
bool MappedFile::Map(const OpenFile&, std::uint64_t) { return false; }
MappedFile::~MappedFile() = default;
bool MappedFile::CutShort() const { return false; }
bool AnyMappingCutShort() { return false; }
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

namespace {

[[noreturn]] void EmptyAndStop(OpenFile& file, int error) {
  (void)TruncateDescriptor(file.Fd, 0);
  StopWithOsError("write", file.Name, error);
}

// Writes all of `bytes` at the file's position, or from `offset` on when
// `positioned`; returns the reason of a failure (0: none).
int WriteOrError(OpenFile& file, std::string_view bytes, bool positioned, std::uint64_t offset) {
#ifdef _WIN32
  (void)positioned;  // never: old pages are always truncated there
#endif
  while (!bytes.empty()) {
    const std::size_t chunk = bytes.size() < MaxChunk ? bytes.size() : MaxChunk;
    long written = -1;
    if (!IoCallFails()) {
      do {
#ifndef _WIN32
        if (positioned) {
          written =
              static_cast<long>(::pwrite(file.Fd, bytes.data(), chunk, static_cast<off_t>(offset)));
          continue;
        }
#endif
        written = static_cast<long>(::write(file.Fd, bytes.data(), static_cast<unsigned>(chunk)));
      } while (written < 0 && errno == EINTR);
    }
    if (written <= 0) return written == 0 ? ENOSPC : errno;
    bytes.remove_prefix(static_cast<std::size_t>(written));
    offset += static_cast<std::uint64_t>(written);
  }
  return 0;
}

#ifndef _WIN32
// How many bytes `a` and `b` share at their start, of `size`: memcmp over
// blocks, which the library does many bytes at a time, then a byte loop in
// the first block that differs.
std::size_t MatchingPrefix(const char* a, const char* b, std::size_t size) {
  constexpr std::size_t Block = 256;
  std::size_t at = 0;
  while (at < size) {
    const std::size_t length = size - at < Block ? size - at : Block;
    if (std::memcmp(a + at, b + at, length) != 0) break;
    at += length;
  }
  while (at < size && a[at] == b[at]) ++at;
  return at;
}
#endif

// How many bytes at the start of `bytes` the open file, of `fileSize` bytes,
// holds already from `offset` on; a read that fails ends the comparison
// where it stands.
std::size_t SameStart(int fd, std::string_view bytes, std::uint64_t offset,
                      std::uint64_t fileSize) {
#ifdef _WIN32
  (void)fd;
  (void)bytes;
  (void)offset;
  (void)fileSize;
  return 0;
#else
  const std::uint64_t held = fileSize > offset ? fileSize - offset : 0;
  const std::size_t limit = held < bytes.size() ? static_cast<std::size_t>(held) : bytes.size();
  if (limit == 0) return 0;
  constexpr std::size_t CompareChunk = std::size_t{1} << 20;
  const std::size_t capacity = limit < CompareChunk ? limit : CompareChunk;
  const std::unique_ptr<char[]> buffer(new char[capacity]);
  std::size_t same = 0;
  while (same < limit) {
    const std::size_t want = limit - same < capacity ? limit - same : capacity;
    ssize_t got;
    do {
      got = ::pread(fd, buffer.get(), want, static_cast<off_t>(offset + same));
    } while (got < 0 && errno == EINTR);
    if (got <= 0) break;
    const std::size_t matched =
        MatchingPrefix(buffer.get(), bytes.data() + same, static_cast<std::size_t>(got));
    same += matched;
    if (matched != static_cast<std::size_t>(got)) break;
  }
  return same;
#endif
}

// The first write of an old page: it is written in place from its start,
// compared with its old bytes. An emptied one is written as any page.
void StartOverOldPage(OpenFile& file) {
  file.OverOldPage = false;
  // Nothing in the run wrote to the file since it was opened: a reading would
  // have emptied it, and then it is no longer unemptied.
  file.InPlace = TakeOffUnemptied(file.Fd);
  file.SameSoFar = file.InPlace;
  file.WriteFrom = 0;
}

}  // namespace

namespace {

// WritePiece, with a failure's reason as the result (0: none) and the file
// left as it is then.
int WritePieceOrError(OpenFile& file, std::string_view bytes) {
  if (file.OverOldPage) StartOverOldPage(file);
  file.PiecesPending = true;
  if (!file.InPlace) return WriteOrError(file, bytes, false, 0);
  // What the old page holds already is left as it is: only from the first
  // byte that differs is anything written.
  std::size_t same = 0;
  if (file.SameSoFar) {
    same = SameStart(file.Fd, bytes, file.WriteFrom, file.OldSize);
    file.SameSoFar = same == bytes.size();
  }
  const int error = WriteOrError(file, bytes.substr(same), true, file.WriteFrom + same);
  file.WriteFrom += bytes.size();
  return error;
}

}  // namespace

void WritePiece(OpenFile& file, std::string_view bytes) {
  const int error = WritePieceOrError(file, bytes);
  if (error != 0) EmptyAndStop(file, error);
}

void WriteEarlyPiece(OpenFile& file, std::string_view bytes) {
  if (earlyPageFd != file.Fd) {
    earlyPageFd = file.Fd;
    earlyPage = file.Identity.Known() ? file.Identity : DescriptorIdentity(file.Fd);
  }
  WritePiece(file, bytes);
}

void RestartPieces(OpenFile& file) {
  if (!file.PiecesPending) return;
  if (TruncateDescriptor(file.Fd, 0) != 0) EmptyAndStop(file, errno);
  SeekTo(file, 0);
  file.InPlace = false;
  file.SameSoFar = false;
  file.WriteFrom = 0;
}

void EndPieces(OpenFile& file) {
  if (file.OverOldPage) StartOverOldPage(file);
  file.PiecesPending = false;
  if (earlyPageFd == file.Fd) earlyPageFd = -1;
  if (file.InPlace && file.OldSize > file.WriteFrom) {
    if (TruncateDescriptor(file.Fd, file.WriteFrom) != 0) EmptyAndStop(file, errno);
    file.OldSize = file.WriteFrom;
  }
  // A template read while the page was being made may have been this file,
  // and kept empty; what is written now replaces it. (A failed write stops
  // the run, so nothing is kept after it.)
  if (!file.MadeAnew) {
    ForgetKeptFile(file.Identity);
  } else if (KeptCount() != file.KeptBefore) {
    ForgetKeptFile(DescriptorIdentity(file.Fd));
  }
}

void WriteAll(OpenFile& file, std::string_view bytes) {
  WritePiece(file, bytes);
  EndPieces(file);
}

void EmptyPageAndStop(OpenFile& file, const std::string& report) {
  EmptyIfUnwritten(file);
  (void)TruncateDescriptor(file.Fd, 0);
  throw FatalStop{report};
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

bool PeekWholeFile(const std::string& name, std::string& bytes) {
  bytes.clear();
  if (!IsRegularFile(name)) return false;
  int fd;
  do {
    fd = ::open(name.c_str(), O_RDONLY | O_BINARY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  // An old page not emptied yet, or a page being written in pieces, reads as
  // the empty file the run sees.
  if (IsUnemptiedPage(fd) || (earlyPageFd >= 0 && DescriptorIdentity(fd) == earlyPage)) {
    ::close(fd);
    return true;
  }
  char buffer[65536];
  for (;;) {
    const auto got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ::close(fd);
      if (got < 0) bytes.clear();
      return got == 0;
    }
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
}

std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  if (HoldsNul(folder)) return names;
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

bool IsFolderName(const std::string& name) {
  if (name.empty() || HoldsNul(name)) return false;
  struct stat info;
  return ::stat(name.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace prsloom
