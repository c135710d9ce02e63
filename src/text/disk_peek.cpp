/*
 * Looks at files and folders without ever stopping the run: a failed call comes back as false or
 * an empty list, where the reading calls of the disk layer would throw a FatalStop.
 */
#include "text/disk_peek.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "text/disk.h"
#include "text/disk_calls.h"
#include "text/old_pages.h"

namespace prsloom {

bool PeekWholeFile(const std::string& name, std::string& bytes) {
  bytes.clear();
  if (!IsRegularFile(name)) return false;
  // The name may have come to denote a pipe since the test above, so this open must not block.
  const int fd = OpenForLooking(name);
  if (fd < 0) return false;
  // An old page not emptied yet, or a page being written in pieces, reads as
  // the empty file the run sees.
  if (IsUnemptiedPage(fd) || IsEarlyPageOpenedAs(fd)) {
    ::close(fd);
    return true;
  }
  char buffer[65536];
  for (;;) {
    const auto got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ::close(fd);
      // A read failing midway drops what was gathered, so false never comes with part of a file.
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
  // readdir promises no order; sorting makes the result repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

bool IsFolderName(const std::string& name) {
  if (name.empty() || HoldsNul(name)) return false;
  struct stat info;
  return ::stat(name.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace prsloom
