#include "text/page_write.h"

#include <sys/types.h>

#include <cerrno>
#include <cstring>
#include <memory>

#ifndef _WIN32
#include <unistd.h>
#else
#include <io.h>
#endif

#include "text/disk_calls.h"
#include "text/fatal_stop.h"
#include "text/kept_inputs.h"
#include "text/old_pages.h"

namespace prsloom {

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
  MarkEarlyPage(file);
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
  ForgetEarlyPage(file.Fd);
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


}  // namespace prsloom
