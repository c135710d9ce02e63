#include "text/scratch_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "text/disk.h"

namespace prsloom {

namespace {

// Appends are written out once this many bytes are gathered: few calls, and
// little memory.
constexpr std::size_t GatherLimit = std::size_t{64} << 10;

#ifndef _WIN32
std::string TemporaryFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && folder[0] != '\0' ? folder : "/tmp";
}

// A file with no name in `folder`: made so where the file system can, else
// made with a name that is removed at once.
int OpenNamelessFile(const std::string& folder) {
#ifdef O_TMPFILE
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
#endif
  std::string name = folder + "/prsloom-XXXXXX";
  const int named = ::mkstemp(name.data());
  if (named < 0) return -1;
  ::unlink(name.c_str());
  (void)::fcntl(named, F_SETFD, FD_CLOEXEC);
  return named;
}
#endif

}  // namespace

std::shared_ptr<ScratchFile> ScratchFile::Make() {
#ifdef _WIN32
  return nullptr;  // values stay in memory there
#else
  if (IoCallFails()) return nullptr;
  const int fd = OpenNamelessFile(TemporaryFolder());
  if (fd < 0) return nullptr;
  return std::shared_ptr<ScratchFile>(new ScratchFile(fd));
#endif
}

ScratchFile::~ScratchFile() {
#ifndef _WIN32
  ::close(fd_);
#endif
}

bool ScratchFile::Append(std::string_view bytes) {
  // A large piece with nothing gathered before it goes out as it is, with no copy.
  if (gathered_.empty() && bytes.size() >= GatherLimit) {
    const std::size_t done = WriteAtEnd(bytes);
    if (done == bytes.size()) return true;
    const int error = errno;
    gathered_.assign(bytes.substr(done));
    errno = error;
    return false;
  }
  gathered_.append(bytes);
  if (gathered_.size() < GatherLimit) return true;
  const std::size_t done = WriteAtEnd(gathered_);
  const int error = errno;
  gathered_.erase(0, done);
  errno = error;
  return gathered_.empty();
}

std::size_t ScratchFile::WriteAtEnd(std::string_view bytes) {
#ifdef _WIN32
  (void)bytes;
  errno = ENOSYS;
  return 0;
#else
  std::size_t done = 0;
  while (done < bytes.size()) {
    if (IoCallFails()) break;
    const ssize_t wrote = ::pwrite(fd_, bytes.data() + done, bytes.size() - done,
                                   static_cast<off_t>(written_ + done));
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      if (wrote == 0) errno = ENOSPC;
      break;
    }
    done += static_cast<std::size_t>(wrote);
  }
  written_ += done;
  return done;
#endif
}

bool ScratchFile::ReadAt(std::uint64_t offset, char* buffer, std::size_t size) const {
#ifdef _WIN32
  (void)offset;
  (void)buffer;
  (void)size;
  errno = EIO;
  return false;
#else
  // The part that lies in the file, then the part still gathered.
  while (size > 0 && offset < written_) {
    const std::uint64_t inFile = written_ - offset;
    const std::size_t want = inFile < size ? static_cast<std::size_t>(inFile) : size;
    if (IoCallFails()) return false;
    const ssize_t got = ::pread(fd_, buffer, want, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      if (got == 0) errno = EIO;  // the file lost bytes it was given
      return false;
    }
    buffer += got;
    offset += static_cast<std::uint64_t>(got);
    size -= static_cast<std::size_t>(got);
  }
  if (size > 0) std::memcpy(buffer, gathered_.data() + (offset - written_), size);
  return true;
#endif
}

bool ScratchFile::AppendStartTo(std::string& out, std::uint64_t length) const {
  const std::size_t start = out.size();
  out.resize(start + static_cast<std::size_t>(length));
  return ReadAt(0, out.data() + start, static_cast<std::size_t>(length));
}

}  // namespace prsloom
