#include "text/console.h"

#include <fcntl.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "text/disk.h"
#include "text/fatal_stop.h"

namespace prsloom {

namespace {

constexpr std::size_t OutBufferSize = 1 << 16;

std::string outBuffer;
std::string* captureSink = nullptr;
std::string* errSink = nullptr;

void WriteToStandardOutput(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t chunk = bytes.size() < (1u << 30) ? bytes.size() : (1u << 30);
    long written = -1;
    if (!IoCallFails()) {
      do {
        written = static_cast<long>(::write(1, bytes.data(), static_cast<unsigned>(chunk)));
      } while (written < 0 && errno == EINTR);
    }
    if (written <= 0) {
      const int error = written == 0 ? ENOSPC : errno;
      throw FatalStop{OsReport("write to", "standard output", error)};
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace

void WriteOut(std::string_view bytes) {
  if (captureSink != nullptr) {
    captureSink->append(bytes);
    return;
  }
  if (outBuffer.size() + bytes.size() <= OutBufferSize) {
    outBuffer.append(bytes);
    return;
  }
  FlushOut();
  if (bytes.size() >= OutBufferSize) {
    WriteToStandardOutput(bytes);  // a large page goes out in one call, not via the buffer
  } else {
    outBuffer.append(bytes);
  }
}

void WriteOut(std::initializer_list<std::string_view> pieces) {
  std::size_t size = 0;
  for (std::string_view piece : pieces) size += piece.size();
  if (captureSink == nullptr && outBuffer.size() + size > OutBufferSize) {
    FlushOut();
    if (size >= OutBufferSize) {
      std::string joined;
      joined.reserve(size);
      for (std::string_view piece : pieces) joined.append(piece);
      WriteToStandardOutput(joined);
      return;
    }
  }
  std::string& sink = captureSink != nullptr ? *captureSink : outBuffer;
  for (std::string_view piece : pieces) sink.append(piece);
}

void FlushOut() {
  if (outBuffer.empty()) return;
  std::string pending;
  pending.swap(outBuffer);  // a failed write is reported once, not retried
  WriteToStandardOutput(pending);
}

namespace {

// Writes to standard error without allocating: it also serves after memory ran out.
bool WriteAllToStandardError(std::string_view rest) {
  while (!rest.empty()) {
    const auto written = ::write(2, rest.data(), static_cast<unsigned>(rest.size()));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

void WriteErr(std::string_view line) {
  if (errSink != nullptr) {
    errSink->append(line);
    *errSink += '\n';
    return;
  }
  if (WriteAllToStandardError(line)) WriteAllToStandardError("\n");
}

bool ExplanationsWanted() {
  const char* setting = std::getenv("PRSLOOM_EXPLAIN");
  const std::string_view value = setting == nullptr ? std::string_view{} : setting;
  if (value == "1") return true;
  if (value == "0") return false;
  return ::isatty(2) == 1;
}

void CaptureErr(std::string* sink) { errSink = sink; }

void CaptureOut(std::string* sink) {
  outBuffer.clear();
  captureSink = sink;
}

void PrepareStandardStreams() {
#ifndef _WIN32
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      // open() takes the lowest free number, which is this one.
      const int taken = ::open("/dev/null", O_RDONLY);
      if (taken >= 0 && taken != fd) ::close(taken);
    }
  }
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
#else
  // Text mode would turn every LF written into CR LF: the log's CR LF would
  // reach the console as CR CR LF, and a page sent there would change.
  _setmode(1, _O_BINARY);
  _setmode(2, _O_BINARY);
#endif
}

}  // namespace prsloom
