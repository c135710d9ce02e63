// Folders are walked with std::filesystem, which follows no folder link
// unless asked; every write and removal goes through one of the routines here.
#include "site_watch/site_files.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>

namespace prsloom {
namespace {

namespace fs = std::filesystem;

std::string Why(const std::string& name, int error) { return name + ": " + strerror(error); }

// lstat looks at the link itself, so a dangling link is found too; a name that does not exist is
// no link.
bool IsLink(const std::string& name) {
  struct stat info;
  return lstat(name.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// The first symbolic link on the way from `outDir` (itself allowed to be one)
// to `target`, `target` included, or "".
std::string LinkOnTheWay(const std::string& outDir, const std::string& target) {
  std::string path = outDir;
  // Needs normal paths with `target` below `outDir`; the 1 skips the slash. For "out" and
  // "out/css/a.css" the loop tests "out/css", then "out/css/a.css".
  std::string rest = target.substr(outDir == "." ? 0 : outDir.size() + 1);
  while (!rest.empty()) {
    size_t slash = rest.find('/');
    path = path == "." ? rest.substr(0, slash) : path + "/" + rest.substr(0, slash);
    if (IsLink(path)) return path;
    rest = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
  }
  return std::string();
}

// Judges the last segment alone; walks that skip a hidden folder must also stop the descent into
// it.
bool Hidden(const fs::path& name) {
  std::string leaf = name.filename().string();
  return !leaf.empty() && leaf[0] == '.';
}

}  // namespace

// A folder opens but fails to read, so it gives false as well. `*bytes` is left alone when the
// open fails, but may hold a part after a failed read.
bool ReadFileBytes(const std::string& name, std::string* bytes) {
  int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bytes->clear();
  char buffer[65536];
  for (;;) {
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // close may overwrite errno, which callers use for their message.
      int error = errno;
      close(fd);
      errno = error;
      return false;
    }
    if (got == 0) break;
    bytes->append(buffer, static_cast<size_t>(got));
  }
  close(fd);
  return true;
}

std::string WriteFileWhole(const std::string& name, const std::string& bytes) {
  // The temporary file lies in the same folder as `name`, since rename replaces a file in one step
  // only within a file system. mkstemp fills in the X's.
  std::string temporary = name + ".prsloom-site-XXXXXX";
  int fd = mkstemp(temporary.data());
  if (fd < 0) return Why(name, errno);
  const char* at = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t written = write(fd, at, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      // A write that returns 0 sets no errno, so EIO stands in for the reason.
      int error = written < 0 ? errno : EIO;
      close(fd);
      unlink(temporary.c_str());
      return Why(name, error);
    }
    at += written;
    left -= static_cast<size_t>(written);
  }
  // The mode a file made by the user's umask would have, not mkstemp's 0600.
  mode_t mask = umask(0);
  // The mask can be read only by setting it, so it is put back at once. A mask of 022 gives mode
  // 0644.
  umask(mask);
  if (fchmod(fd, 0666 & ~mask) != 0 || close(fd) != 0 || rename(temporary.c_str(), name.c_str()) != 0) {
    int error = errno;
    unlink(temporary.c_str());
    return Why(name, error);
  }
  return std::string();
}

// Works on the text of the name and resolves no links. With "/site" as the current folder,
// "/site/out/" gives "out" and "/other" gives "../other"; an empty name gives ".".
std::string NormalPath(const std::string& name) {
  fs::path path(name);
  if (path.is_absolute()) {
    std::error_code error;
    fs::path here = fs::current_path(error);
    if (!error) path = path.lexically_relative(here);
  }
  std::string normal = path.lexically_normal().generic_string();
  while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  return normal.empty() ? std::string(".") : normal;
}

// Both names must be normal paths. Comparing the character after the prefix keeps "output" from
// counting as within "out"; for ".", names that climb out or are absolute are refused.
bool PathWithin(const std::string& name, const std::string& folder) {
  if (folder == ".") return name != ".." && name.rfind("../", 0) != 0 && name.front() != '/';
  return name == folder ||
         (name.size() > folder.size() && name.compare(0, folder.size(), folder) == 0 &&
          name[folder.size()] == '/');
}

StaticFiles ListStaticFiles(const std::string& staticDir) {
  StaticFiles list;
  std::error_code error;
  const std::string top = NormalPath(staticDir);
  if (!fs::is_directory(top, error)) return list;
  list.Folders.push_back(top);
  for (fs::recursive_directory_iterator it(top, error), end; !error && it != end;
       it.increment(error)) {
    std::error_code kind;
    // A link to a regular file passes this test and is listed like a file; a link to a folder is
    // left out.
    if (Hidden(it->path()) || (it->is_symlink(kind) && fs::is_directory(it->path(), kind))) {
      // Without this the next increment would still descend into a hidden folder.
      it.disable_recursion_pending();
      continue;
    }
    const std::string name = NormalPath(it->path().string());
    if (it->is_directory(kind))
      list.Folders.push_back(name);
    else if (it->is_regular_file(kind))
      list.Files.push_back(name);
  }
  // Directory order is arbitrary; sorting makes the copy order, and so the first error reported,
  // repeatable.
  std::sort(list.Files.begin(), list.Files.end());
  return list;
}

StaticCopy CopyStaticFiles(const std::string& staticDir, const std::string& outDir,
                           const std::vector<std::string>& files,
                           const std::set<std::string>& pages) {
  StaticCopy copy;
  const std::string from = NormalPath(staticDir);
  const std::string to = NormalPath(outDir);
  std::vector<std::string> targets;
  // This first pass works out and checks the targets, so a clash stops the copy before the second
  // pass writes. "static/css/a.css" copied to "out" has "css/a.css" below and "out/css/a.css" as
  // its target.
  for (const std::string& file : files) {
    std::string below = file.substr(from == "." ? 0 : from.size() + 1);
    std::string target = to == "." ? below : to + "/" + below;
    if (pages.count(target) != 0) {
      copy.Error = file + ": " + target + " is a page of the build too; rename one of them";
      return copy;
    }
    std::string link = LinkOnTheWay(to, target);
    if (!link.empty()) {
      copy.Error = file + ": " + link +
                   " is a symbolic link; static files are not written through one";
      return copy;
    }
    targets.push_back(target);
  }
  // The two lists run in step: targets[i] is the place of files[i].
  for (size_t i = 0; i < files.size(); ++i) {
    std::string bytes, there;
    if (!ReadFileBytes(files[i], &bytes)) {
      copy.Error = Why(files[i], errno);
      return copy;
    }
    // Added before the comparison, so that an unchanged file is also kept by the clean.
    copy.Made.push_back(targets[i]);
    // A target that cannot be read, for one because it does not exist yet, counts as different and
    // is written. Skipping equal files leaves their modification times alone.
    if (ReadFileBytes(targets[i], &there) && there == bytes) {
      ++copy.Unchanged;
      continue;
    }
    std::error_code error;
    fs::create_directories(fs::path(targets[i]).parent_path(), error);
    if (error) {
      copy.Error = targets[i] + ": " + error.message();
      return copy;
    }
    copy.Error = WriteFileWhole(targets[i], bytes);
    if (!copy.Error.empty()) return copy;
    ++copy.Copied;
  }
  return copy;
}

// Collects the names first and unlinks afterwards, so that the walk does not run over a tree that
// is changing and a dry run can return the same list.
CleanResult CleanOutput(const std::string& outDir, const std::set<std::string>& keep,
                        bool dryRun) {
  CleanResult clean;
  const std::string top = NormalPath(outDir);
  std::error_code error;
  if (!fs::is_directory(top, error)) return clean;
  std::set<std::string> touched;
  for (fs::recursive_directory_iterator it(top, error), end; !error && it != end;
       it.increment(error)) {
    if (Hidden(it->path())) {
      it.disable_recursion_pending();
      continue;
    }
    std::error_code kind;
    const std::string name = NormalPath(it->path().string());
    const bool link = it->is_symlink(kind);
    // Real folders are not candidates themselves; they go later if the removals leave them empty.
    // A link to a folder goes on to the tests below.
    if (!link && it->is_directory(kind)) continue;
    if (keep.count(name) != 0) continue;
    if (link) {
      // Names below the link sort together from "name/" on, so the first one found decides. For
      // the link "out/blog", a kept "out/blog/a.html" is found and the link stays.
      auto after = keep.lower_bound(name + "/");
      if (after != keep.end() && PathWithin(*after, name)) continue;
    }
    clean.Removed.push_back(name);
  }
  // A walk that broke off ends here, before the first unlink.
  if (error) {
    clean.Error = top + ": " + error.message();
    return clean;
  }
  std::sort(clean.Removed.begin(), clean.Removed.end());
  if (dryRun) return clean;
  for (const std::string& name : clean.Removed) {
    // A file that has already gone is what the clean wanted, so ENOENT is no failure.
    if (unlink(name.c_str()) != 0 && errno != ENOENT) {
      clean.Error = Why(name, errno);
      return clean;
    }
    touched.insert(fs::path(name).parent_path().generic_string());
  }
  // The folders left empty, deepest first; rmdir refuses any that is not.
  std::vector<std::string> folders(touched.begin(), touched.end());
  // Walks by index because the list grows as parents are added, which would invalidate iterators.
  // From "out/a/b" it adds "out/a" and stops at the top folder "out".
  for (size_t i = 0; i < folders.size(); ++i) {
    std::string parent = fs::path(folders[i]).parent_path().generic_string();
    if (PathWithin(parent, top) && parent != top &&
        std::find(folders.begin(), folders.end(), parent) == folders.end())
      folders.push_back(parent);
  }
  // A folder's name is longer than its parent's, so ordering by length empties the inner folders
  // before their parents are tried.
  std::sort(folders.begin(), folders.end(),
            [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  for (const std::string& folder : folders) {
    if (folder != top && PathWithin(folder, top)) rmdir(folder.c_str());
  }
  return clean;
}

}  // namespace prsloom
