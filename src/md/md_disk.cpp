#include "md/md_disk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "text/fatal_stop.h"
#include "text/string_ops.h"

namespace prsloom {

namespace {

[[noreturn]] void StopWithOsError(std::string_view what, const std::string& name, int error) {
  std::string report = "prsloom-md: cannot ";
  report += what;
  report += " ";
  report += Printable(name);
  report += ": ";
  report += std::strerror(error);
  throw FatalStop{report};
}

bool HasNul(const std::string& name) { return name.find('\0') != std::string::npos; }

// Owns a descriptor; closes it without a report when the run stops early.
struct Descriptor {
  int Fd = -1;
  explicit Descriptor(int fd) : Fd(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (Fd >= 0) ::close(Fd);
  }
};

void CloseReporting(Descriptor& file, const std::string& name) {
  const int fd = file.Fd;
  file.Fd = -1;
  if (::close(fd) != 0) StopWithOsError("close", name, errno);
}

void WriteAllBytes(Descriptor& file, const std::string& name, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t wrote = ::write(file.Fd, bytes.data(), bytes.size());
    if (wrote < 0) {
      if (errno == EINTR) continue;
      StopWithOsError("write", name, errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
}

// The folder part of `name`, with its slash: "posts/" for "posts/a.var".
std::string FolderPart(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

// New files get the bits that the umask leaves of 0666, as a plain create would.
mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// The temporary file is removed unless it was renamed into place.
struct TempFile {
  std::string Name;
  bool Renamed = false;
  ~TempFile() {
    if (!Name.empty() && !Renamed) ::unlink(Name.c_str());
  }
};

bool HoldsAlready(const std::string& name, const std::string& bytes) {
  struct stat info;
  if (::stat(name.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  if (static_cast<std::uint64_t>(info.st_size) != bytes.size()) return false;
  return ReadFileBytes(name) == bytes;
}

}  // namespace

PathKind KindOfPath(const std::string& name) {
  struct stat info;
  if (name.empty() || HasNul(name) || ::stat(name.c_str(), &info) != 0) return PathKind::Missing;
  if (S_ISREG(info.st_mode)) return PathKind::File;
  if (S_ISDIR(info.st_mode)) return PathKind::Folder;
  return PathKind::Other;
}

std::vector<std::string> FolderEntries(const std::string& name) {
  DIR* folder = ::opendir(name.c_str());
  if (folder == nullptr) StopWithOsError("open the folder", name, errno);
  std::vector<std::string> names;
  errno = 0;
  while (const dirent* entry = ::readdir(folder)) {
    const std::string_view entryName = entry->d_name;
    if (entryName != "." && entryName != "..") names.emplace_back(entryName);
    errno = 0;
  }
  const int error = errno;
  ::closedir(folder);
  if (error != 0) StopWithOsError("read the folder", name, error);
  std::sort(names.begin(), names.end());
  return names;
}

std::string ReadFileBytes(const std::string& name) {
  return ReadFileStart(name, std::string::npos);
}

std::string ReadFileStart(const std::string& name, std::size_t limit) {
  if (HasNul(name)) StopWithOsError("open", name, ENOENT);
  Descriptor file(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.Fd < 0) StopWithOsError("open", name, errno);
  std::string bytes;
  char buffer[1 << 16];
  while (bytes.size() < limit) {
    const std::size_t room = std::min(sizeof buffer, limit - bytes.size());
    const ssize_t got = ::read(file.Fd, buffer, room);
    if (got < 0) {
      if (errno == EINTR) continue;
      StopWithOsError("read", name, errno);
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  CloseReporting(file, name);
  return bytes;
}

void MakeFolders(const std::string& name) {
  if (name.empty() || KindOfPath(name) == PathKind::Folder) return;
  std::string above = name;
  while (above.size() > 1 && above.back() == '/') above.pop_back();
  const std::size_t slash = above.rfind('/');
  if (slash != std::string::npos && slash > 0) MakeFolders(above.substr(0, slash));
  if (::mkdir(name.c_str(), 0777) != 0 && errno != EEXIST) {
    StopWithOsError("make the folder", name, errno);
  }
}

bool ReplaceFile(const std::string& name, const std::string& bytes) {
  if (HasNul(name)) StopWithOsError("write", name, ENOENT);
  if (HoldsAlready(name, bytes)) return false;
  static const mode_t mode = NewFileMode();
  TempFile temp;
  std::string pattern = FolderPart(name) + ".prsloom-md-XXXXXX";
  Descriptor file(::mkstemp(pattern.data()));
  if (file.Fd < 0) StopWithOsError("create a temporary file for", name, errno);
  temp.Name = pattern;
  if (::fchmod(file.Fd, mode) != 0) StopWithOsError("set the mode of", temp.Name, errno);
  WriteAllBytes(file, temp.Name, bytes);
  CloseReporting(file, temp.Name);
  if (::rename(temp.Name.c_str(), name.c_str()) != 0) StopWithOsError("replace", name, errno);
  temp.Renamed = true;
  return true;
}

void RemoveFile(const std::string& name) {
  if (HasNul(name)) return;
  if (::unlink(name.c_str()) != 0 && errno != ENOENT) StopWithOsError("remove", name, errno);
}

}  // namespace prsloom
