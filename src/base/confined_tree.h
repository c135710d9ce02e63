// Files under a folder held open, reached by descriptors alone: every name is
// opened, made, listed or removed relative to a held folder, so that no
// symbolic link, ".." or folder swapped meanwhile leads out of it. The
// companions write and remove through these routines and nothing else.
#ifndef PRSLOOM_BASE_CONFINED_TREE_H_
#define PRSLOOM_BASE_CONFINED_TREE_H_

#include <fcntl.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace prsloom {

// A descriptor owned by its holder and closed when the holder goes.
struct HeldFd {
  int Fd = -1;
  HeldFd() = default;
  explicit HeldFd(int fd) : Fd(fd) {}
  HeldFd(HeldFd&& other) noexcept : Fd(other.Fd) { other.Fd = -1; }
  HeldFd& operator=(HeldFd&& other) noexcept;
  HeldFd(const HeldFd&) = delete;
  HeldFd& operator=(const HeldFd&) = delete;
  ~HeldFd();
};

// How OpenBeneath opens a name.
struct BeneathHow {
  int Flags = O_RDONLY;      // as for openat; O_CLOEXEC and O_NOCTTY are always added
  mode_t Mode = 0;           // the mode of a file that O_CREAT makes, less the umask
  bool FollowLinks = false;  // follow a relative link while it stays beneath; else any link fails
};

// Opens `path` (names joined by "/"; "" or "." is the folder itself) beneath
// the folder `rootFd`, with openat2 and RESOLVE_BENEATH, and with
// RESOLVE_NO_SYMLINKS unless `how` follows links. Returns the descriptor, or
// -1 with errno: EXDEV when the path would leave the folder (".." above it,
// an absolute name or link), ELOOP when a link is met that is not followed.
// Where the kernel lacks openat2, OpenBeneathByWalk does the same.
int OpenBeneath(int rootFd, const std::string& path, const BeneathHow& how);

// The same, one name at a time with openat and O_NOFOLLOW; a followed link's
// target is walked in its place, from the folder that holds it.
int OpenBeneathByWalk(int rootFd, const std::string& path, const BeneathHow& how);

// Opens the folder `path` beneath `rootFd`, making each missing folder on the
// way (mode 0777 less the umask), never through a link and never above the
// root. Returns the descriptor, or -1 with errno (ELOOP for a link on the way,
// ENOTDIR for a file, EXDEV for "..").
int OpenFolderMaking(int rootFd, const std::string& path);

enum class EntryKind { File, Folder, Link, Other };

struct TreeEntry {
  std::string Path;  // below the root, names joined by "/"
  EntryKind Kind = EntryKind::Other;
  nlink_t Links = 0;  // the number of hard links
  dev_t Device = 0;
  ino_t Inode = 0;
  off_t Size = 0;
};

struct TreeListing {
  std::vector<TreeEntry> Entries;   // every entry below the root, each folder before what it holds
  std::vector<std::string> Errors;  // "NAME: reason" for each folder that could not be read
};

// Lists the tree below the folder `rootFd` by descriptors, entering no link.
// A folder whose name begins with "." is listed but not entered unless
// `enterHidden`. Messages name an entry as `rootName` + "/" + its path. The
// walk holds one descriptor per level, never more.
TreeListing ListTree(int rootFd, const std::string& rootName, bool enterHidden);

// True when the folder `innerFd` is the folder `outerFd` or lies below it, by
// device and inode, whatever names either was opened by.
bool FolderHolds(int outerFd, int innerFd);

// The absolute name of the folder or file open at `fd`, for messages; "" when
// the system cannot say.
std::string NameOfFd(int fd);

// Copies the rest of `fromFd` to `toFd` in fixed pieces (copy_file_range
// where the file systems allow it). Returns 0, or the errno of the failure.
int StreamCopy(int fromFd, int toFd);

// Compares two open files from their starts in fixed pieces; `*same` says
// whether they hold the same bytes. Returns 0, or the errno of a failed read.
int CompareFiles(int oneFd, int otherFd, bool* same);

// Writes all of `bytes` to `fd`, however many calls it takes. Returns 0, or
// the errno of the failure.
int WriteAllBytes(int fd, std::string_view bytes);

// Makes a new empty file of a short name beginning with ".prsloom-" in the
// folder `folderFd`, open for writing; `*name` receives its name. Returns the
// descriptor, or -1 with errno.
int MakeTemporaryFile(int folderFd, std::string* name);

}  // namespace prsloom

#endif  // PRSLOOM_BASE_CONFINED_TREE_H_
