// openat2 where the kernel has it, else a walk of openat calls with
// O_NOFOLLOW; folders are made with mkdirat and listed with fdopendir on a
// descriptor of their own.
#include "base/confined_tree.h"

#include <dirent.h>
#include <errno.h>
#include <limits.h>
#include <linux/openat2.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <string_view>

namespace prsloom {
namespace {

// The count runs over the whole path, so a link that leads to itself is followed 40 times and then
// fails with ELOOP.
constexpr int MaxLinksInAPath = 40;

// The piece that copies and comparisons read at a time.
constexpr size_t Piece = 64 * 1024;

// A folder of more depth than this is reported rather than entered: the walk
// holds one descriptor per level.
constexpr size_t MaxTreeDepth = 512;

// Splits at each "/" and drops empty and "." parts, so "a//b/./c/" gives a, b, c, and "" gives
// none. A ".." is kept, as its meaning is the caller's: the walk steps back, OpenFolderMaking
// refuses it.
std::vector<std::string> NamesOf(std::string_view path) {
  std::vector<std::string> names;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    std::string_view name = path.substr(start, slash - start);
    if (!name.empty() && name != ".") names.emplace_back(name);
    start = slash + 1;
  }
  return names;
}

// Cleared once the kernel says it has no openat2; a server's threads read it.
std::atomic<bool> KernelHasOpenat2{true};

int OpenWithKernel(int rootFd, const std::string& path, const BeneathHow& how) {
  open_how kernelHow{};
  kernelHow.flags = static_cast<uint64_t>(how.Flags | O_CLOEXEC | O_NOCTTY);
  if (how.Flags & (O_CREAT | O_TMPFILE)) kernelHow.mode = how.Mode;
  // The kernel itself refuses a ".." or an absolute link that leaves the root. The links of /proc,
  // which jump to a file without walking a path, are refused even when other links are followed.
  kernelHow.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  if (!how.FollowLinks) kernelHow.resolve |= RESOLVE_NO_SYMLINKS;
  const char* name = path.empty() ? "." : path.c_str();
  // EAGAIN: a folder on the way was renamed meanwhile; a few more tries, then
  // it counts as not found, so that a swapping process cannot hold us.
  for (int tries = 0;; ++tries) {
    long fd = syscall(SYS_openat2, rootFd, name, &kernelHow, sizeof kernelHow);
    if (fd < 0 && (errno == EINTR || (errno == EAGAIN && tries < 8))) continue;
    if (fd < 0 && errno == EAGAIN) errno = ENOENT;
    return static_cast<int>(fd);
  }
}

struct FolderStack {
  std::vector<int> Fds;  // the root first, which is not ours to close
  ~FolderStack() {
    for (size_t i = 1; i < Fds.size(); ++i) close(Fds[i]);
  }
};

int Failed(int error) {
  errno = error;
  return -1;
}

EntryKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::File;
  if (S_ISDIR(mode)) return EntryKind::Folder;
  if (S_ISLNK(mode)) return EntryKind::Link;
  return EntryKind::Other;
}

std::string Joined(const std::string& folder, const std::string& name) {
  return folder.empty() ? name : folder + "/" + name;
}

std::string Named(const std::string& rootName, const std::string& path) {
  return path.empty() ? rootName : rootName + "/" + path;
}

// Reads the names of the folder open at `fd` (which stays open), sorted by
// their bytes; returns 0 or the errno of the failure.
int ReadFolder(int fd, std::vector<std::string>* names) {
  // closedir closes the descriptor given to fdopendir, so the listing gets a duplicate and the
  // caller's stays open. The two share one read position, which is why it has to be set back.
  int own = dup(fd);
  if (own < 0) return errno;
  // The listing starts from the beginning whatever read the folder before.
  lseek(own, 0, SEEK_SET);
  DIR* folder = fdopendir(own);
  if (folder == nullptr) {
    int error = errno;
    close(own);
    return error;
  }
  int error = 0;
  for (;;) {
    // readdir returns null both at the end and on failure; only errno, cleared before the call,
    // tells them apart.
    errno = 0;
    dirent* entry = readdir(folder);
    if (entry == nullptr) {
      error = errno;
      break;
    }
    std::string_view name(entry->d_name);
    if (name != "." && name != "..") names->emplace_back(name);
  }
  closedir(folder);
  std::sort(names->begin(), names->end());
  return error;
}

// Reads up to Piece bytes at `at`, fewer only at the end; returns 0 or the errno.
int ReadPiece(int fd, char* into, off_t at, size_t* got) {
  *got = 0;
  while (*got < Piece) {
    ssize_t more = pread(fd, into + *got, Piece - *got, at + static_cast<off_t>(*got));
    if (more < 0 && errno == EINTR) continue;
    if (more < 0) return errno;
    if (more == 0) break;
    *got += static_cast<size_t>(more);
  }
  return 0;
}

}  // namespace

HeldFd& HeldFd::operator=(HeldFd&& other) noexcept {
  if (this != &other) {
    if (Fd >= 0) close(Fd);
    Fd = other.Fd;
    other.Fd = -1;
  }
  return *this;
}

HeldFd::~HeldFd() {
  if (Fd >= 0) close(Fd);
}

int OpenBeneath(int rootFd, const std::string& path, const BeneathHow& how) {
  if (KernelHasOpenat2) {
    int fd = OpenWithKernel(rootFd, path, how);
    // ENOSYS holds for every later call, so it clears the flag. EPERM can also concern this one
    // open, so it sends just this call to the walk and leaves the flag set.
    if (fd >= 0 || (errno != ENOSYS && errno != EPERM)) return fd;
    // EPERM: a filter of system calls that does not know openat2.
    if (errno == ENOSYS) KernelHasOpenat2 = false;
  }
  return OpenBeneathByWalk(rootFd, path, how);
}

// Keeps the names still to walk in a queue and the folders entered on a stack. For "a/../b" it
// opens a, drops it again at "..", and opens b from the root. The flags in `how` apply to the last
// name; those before it are opened as folders, for reading.
int OpenBeneathByWalk(int rootFd, const std::string& path, const BeneathHow& how) {
  if (!path.empty() && path[0] == '/') return Failed(EXDEV);
  FolderStack folders;
  folders.Fds.push_back(rootFd);
  std::deque<std::string> names;
  for (std::string& name : NamesOf(path)) names.push_back(std::move(name));
  const int last = how.Flags | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW;
  if (names.empty()) return openat(rootFd, ".", last & ~(O_CREAT | O_EXCL | O_TRUNC), how.Mode);
  int links = 0;
  while (!names.empty()) {
    std::string name = std::move(names.front());
    names.pop_front();
    if (name == "..") {
      // With the root alone on the stack, ".." would step out. The test also keeps rootFd from
      // being closed here.
      if (folders.Fds.size() == 1) return Failed(EXDEV);
      close(folders.Fds.back());
      folders.Fds.pop_back();
      if (names.empty()) return openat(folders.Fds.back(), ".", last & ~(O_CREAT | O_EXCL));
      continue;
    }
    const int flags = names.empty() ? last : O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW;
    int fd = openat(folders.Fds.back(), name.c_str(), flags, how.Mode);
    // O_NOFOLLOW on a link gives ELOOP for a plain open but ENOTDIR together with O_DIRECTORY, so
    // the errno alone does not tell a link from a file; fstatat does.
    if (fd < 0 && (errno == ELOOP || errno == ENOTDIR || errno == EMLINK)) {
      struct stat info;
      if (fstatat(folders.Fds.back(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
          !S_ISLNK(info.st_mode))
        return Failed(ENOTDIR);
      if (!how.FollowLinks) return Failed(ELOOP);
      // A link: its target is walked instead, from the folder that holds it.
      char target[PATH_MAX];
      ssize_t length = readlinkat(folders.Fds.back(), name.c_str(), target, sizeof target);
      // readlinkat neither ends the target with a NUL nor reports one cut short, so a full buffer
      // counts as too long.
      if (length <= 0 || static_cast<size_t>(length) >= sizeof target) return Failed(ELOOP);
      if (target[0] == '/') return Failed(EXDEV);
      if (++links > MaxLinksInAPath) return Failed(ELOOP);
      std::vector<std::string> inner = NamesOf(std::string_view(target, static_cast<size_t>(length)));
      // The target's names go in front of those still to walk: in "a/b" with a link a to "c/d",
      // the queue becomes c, d, b. Each of them passes the same checks, ".." included.
      names.insert(names.begin(), inner.begin(), inner.end());
      if (names.empty()) return openat(folders.Fds.back(), ".", last & ~(O_CREAT | O_EXCL));
      continue;
    }
    if (fd < 0) return -1;
    if (names.empty()) return fd;
    folders.Fds.push_back(fd);
  }
  return Failed(ENOENT);
}

// Goes down one name at a time, holding just the current folder. A ".." is refused even where it
// would stay inside, and folders made before a failure remain.
int OpenFolderMaking(int rootFd, const std::string& path) {
  // The root gets a descriptor of its own, since the loop closes each folder it leaves and rootFd
  // belongs to the caller.
  int fd = openat(rootFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  for (const std::string& name : NamesOf(path)) {
    if (name == "..") {
      close(fd);
      return Failed(EXDEV);
    }
    int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (next < 0 && errno == ENOENT) {
      // EEXIST means that the name appeared between the two calls. The open below then decides
      // whether it is a folder, so losing that race is no failure in itself.
      if (mkdirat(fd, name.c_str(), 0777) != 0 && errno != EEXIST) {
        int error = errno;
        close(fd);
        return Failed(error);
      }
      next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    }
    if (next < 0) {
      int error = errno;
      struct stat info;
      // The failed open gives ENOTDIR for a link as well as for a file, so the kind is looked up
      // to tell them apart. A folder keeps its own errno, such as EACCES.
      if (fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0)
        error = S_ISLNK(info.st_mode) ? ELOOP : (S_ISDIR(info.st_mode) ? error : ENOTDIR);
      close(fd);
      return Failed(error);
    }
    close(fd);
    fd = next;
  }
  return fd;
}

TreeListing ListTree(int rootFd, const std::string& rootName, bool enterHidden) {
  struct Level {
    HeldFd Fd;
    std::string Path;
    std::vector<std::string> Folders;  // the folders below it still to enter
    size_t Next = 0;
  };
  TreeListing listing;
  std::vector<Level> levels;
  // Lists the folder open at `fd` into the listing and onto the levels.
  auto enter = [&](HeldFd fd, const std::string& path) {
    std::vector<std::string> names;
    if (int error = ReadFolder(fd.Fd, &names); error != 0) {
      listing.Errors.push_back(Named(rootName, path) + ": " + strerror(error));
      return;
    }
    Level level;
    level.Path = path;
    // Everything in the folder is listed before a folder in it is entered: with a/x and b below
    // the root, the order is a, b, a/x.
    for (const std::string& name : names) {
      struct stat info;
      if (fstatat(fd.Fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT)  // gone meanwhile: not there, so not listed
          listing.Errors.push_back(Named(rootName, Joined(path, name)) + ": " + strerror(errno));
        continue;
      }
      TreeEntry entry;
      entry.Path = Joined(path, name);
      entry.Kind = KindOf(info.st_mode);
      entry.Links = info.st_nlink;
      entry.Device = info.st_dev;
      entry.Inode = info.st_ino;
      entry.Size = info.st_size;
      if (entry.Kind == EntryKind::Folder && (enterHidden || name[0] != '.'))
        level.Folders.push_back(name);
      listing.Entries.push_back(std::move(entry));
    }
    level.Fd = std::move(fd);
    levels.push_back(std::move(level));
  };
  int root = openat(rootFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (root < 0) {
    listing.Errors.push_back(rootName + ": " + strerror(errno));
    return listing;
  }
  enter(HeldFd(root), std::string());
  while (!levels.empty()) {
    Level& top = levels.back();
    if (top.Next == top.Folders.size()) {
      levels.pop_back();
      continue;
    }
    // The name and the path are copies, and `top` is not used after `enter`, which may move the
    // elements of `levels`.
    const std::string name = top.Folders[top.Next++];
    const std::string path = Joined(top.Path, name);
    // The root counts as one level, so folders are entered down to 511 below it and a deeper one
    // is reported.
    if (levels.size() >= MaxTreeDepth) {
      listing.Errors.push_back(Named(rootName, path) + ": folders nested too deep");
      continue;
    }
    int fd = openat(top.Fd.Fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
      // A folder swapped for a link or a file meanwhile is an error too.
      listing.Errors.push_back(Named(rootName, path) + ": " + strerror(errno));
      continue;
    }
    enter(HeldFd(fd), path);
  }
  return listing;
}

// Climbs from the inner folder by ".." and compares each folder with the outer one. With /a/b/c
// inside /a, the third comparison matches. At "/", whose parent is itself, the climb ends with
// false, as a failure does.
bool FolderHolds(int outerFd, int innerFd) {
  struct stat outer, here;
  if (fstat(outerFd, &outer) != 0) return false;
  HeldFd fd(openat(innerFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  for (int depth = 0; fd.Fd >= 0 && depth < 4096; ++depth) {
    if (fstat(fd.Fd, &here) != 0) return false;
    if (here.st_dev == outer.st_dev && here.st_ino == outer.st_ino) return true;
    HeldFd parent(openat(fd.Fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat above;
    if (parent.Fd < 0 || fstat(parent.Fd, &above) != 0) return false;
    if (above.st_dev == here.st_dev && above.st_ino == here.st_ino) return false;  // at "/"
    fd = std::move(parent);
  }
  return false;
}

std::string NameOfFd(int fd) {
  std::string name(PATH_MAX, '\0');
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  ssize_t length = readlink(link.c_str(), name.data(), name.size());
  if (length <= 0) return std::string();
  name.resize(static_cast<size_t>(length));
  return name;
}

// Both ways of copying start at the descriptors' own positions and move them, so read and write
// carry on where the kernel's copy stopped.
int StreamCopy(int fromFd, int toFd) {
  bool kernelCopies = true;
  std::vector<char> buffer;
  for (;;) {
    if (kernelCopies) {
      ssize_t copied = copy_file_range(fromFd, nullptr, toFd, nullptr, Piece * 16, 0);
      if (copied > 0) continue;
      if (copied == 0) return 0;
      if (errno == EINTR) continue;
      if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP &&
          errno != EPERM)
        return errno;
      kernelCopies = false;  // across file systems, or not here: read and write
      buffer.resize(Piece);
    }
    ssize_t got = read(fromFd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) return 0;
    const char* at = buffer.data();
    size_t left = static_cast<size_t>(got);
    while (left > 0) {
      ssize_t written = write(toFd, at, left);
      if (written < 0 && errno == EINTR) continue;
      // A write that takes nothing sets no errno; EIO ends what could be an endless loop.
      if (written <= 0) return written < 0 ? errno : EIO;
      at += written;
      left -= static_cast<size_t>(written);
    }
  }
}

// Reads with pread, so both descriptors keep their positions. A difference in length shows in the
// counts: files of 65,536 and 65,537 bytes with the same start agree on the first piece and differ
// at the second, 0 against 1.
int CompareFiles(int oneFd, int otherFd, bool* same) {
  std::vector<char> one(Piece), other(Piece);
  off_t at = 0;
  for (;;) {
    size_t got = 0, gotOther = 0;
    if (int error = ReadPiece(oneFd, one.data(), at, &got); error != 0) return error;
    if (int error = ReadPiece(otherFd, other.data(), at, &gotOther); error != 0) return error;
    if (got != gotOther || std::memcmp(one.data(), other.data(), got) != 0) {
      *same = false;
      return 0;
    }
    if (got == 0) {
      *same = true;
      return 0;
    }
    at += static_cast<off_t>(got);
  }
}

int WriteAllBytes(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return written < 0 ? errno : EIO;
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return 0;
}

// Draws six digits out of 36, about 2.2 billion names, and lets O_EXCL decide whether a name is
// free, so two processes cannot get the same file. `*name` is set even when -1 is returned.
int MakeTemporaryFile(int folderFd, std::string* name) {
  constexpr char Digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  for (int tries = 0; tries < 100; ++tries) {
    unsigned char random[6];
    if (getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
      // No randomness yet (early boot): the process and the try tell names apart.
      unsigned long mix = static_cast<unsigned long>(getpid()) * 7919UL + static_cast<unsigned long>(tries);
      for (unsigned char& byte : random) {
        byte = static_cast<unsigned char>(mix);
        mix /= 36;
      }
    }
    *name = ".prsloom-";
    for (unsigned char byte : random) *name += Digits[byte % 36];
    int fd = openat(folderFd, name->c_str(),
                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    // Another name helps just when this one is taken; an errno such as EACCES would come back on
    // each try.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return Failed(EEXIST);
}

}  // namespace prsloom
