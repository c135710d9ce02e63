/*
 * Wraps the POSIX file calls the fuzz targets need and cuts one input into parts. Failed calls
 * mostly print the reason and abort, so a run does not go on in the wrong folder or with a
 * half-written file; RemoveTree ignores failures.
 */
#include "fuzz_support.h"

#include <fcntl.h>
#include <ftw.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace prsloom {

std::string MakeTempFolder() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/prsloom-fuzz-XXXXXX";
  // mkdtemp replaces the X characters in place, so `pattern` becomes the path.
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    std::abort();
  }
  return pattern;
}

// Children come before their folder, since remove fails on a folder that is not empty. Symbolic
// links are removed, not followed.
void RemoveTree(const std::string& path) {
  ::nftw(
      path.c_str(),
      [](const char* name, const struct stat*, int, struct FTW*) { return ::remove(name); }, 16,
      FTW_DEPTH | FTW_PHYS);
}

void EnterFolder(const std::string& path) {
  if (::chdir(path.c_str()) != 0) {
    std::perror("chdir");
    std::abort();
  }
}

std::string CurrentFolder() {
  char* name = ::getcwd(nullptr, 0);
  if (name == nullptr) {
    std::perror("getcwd");
    std::abort();
  }
  std::string folder = name;
  std::free(name);
  return folder;
}

void PutFile(const std::string& name, std::string_view bytes) {
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    std::perror(name.c_str());
    std::abort();
  }
  while (!bytes.empty()) {
    // write may take fewer bytes than asked, so the rest is retried.
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n <= 0) {
      std::perror(name.c_str());
      std::abort();
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  ::close(fd);
}

std::vector<std::string> SplitInput(std::string_view input, std::string_view separator,
                                    std::size_t maxParts) {
  std::vector<std::string> parts;
  // With maxParts 2 and separator ",", "a,b,c" gives "a" and "b,c".
  while (parts.size() + 1 < maxParts) {
    const std::size_t at = input.find(separator);
    if (at == std::string_view::npos) break;
    parts.emplace_back(input.substr(0, at));
    input.remove_prefix(at + separator.size());
  }
  parts.emplace_back(input);
  return parts;
}

}  // namespace prsloom
