#include "text/mapped_file.h"

#include <atomic>
#include <cstdint>
#include <cstring>

#ifndef _WIN32
#include <signal.h>
#include <sys/mman.h>
#endif

namespace prsloom {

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

#else
// Windows: files are always read.
bool MappedFile::Map(const OpenFile&, std::uint64_t) { return false; }
MappedFile::~MappedFile() = default;
bool MappedFile::CutShort() const { return false; }
bool AnyMappingCutShort() { return false; }
#endif

}  // namespace prsloom
