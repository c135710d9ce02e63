// The file system as prsloom-md sees it: folders walked in name order, files
// read whole, and files replaced whole or not at all. Every failure becomes a
// FatalStop whose report names the file and the reason.
#ifndef PRSLOOM_MD_MD_DISK_H_
#define PRSLOOM_MD_MD_DISK_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace prsloom {

// What a name denotes; a name holding a NUL byte denotes nothing.
enum class PathKind { Missing, File, Folder, Other };
PathKind KindOfPath(const std::string& name);

// What stat says of a file: enough to tell, without reading it, that it is
// not the file it was.
struct FileStamp {
  std::uint64_t Device = 0;
  std::uint64_t Inode = 0;
  std::uint64_t Size = 0;
  std::int64_t ModifiedNs = 0;  // since 1970, as the file system keeps it
  std::int64_t ChangedNs = 0;   // the inode's change: any write, rename or chmod sets it
};

// The stamp of `name`, a link followed; nullopt when it is no regular file.
std::optional<FileStamp> StampOfFile(const std::string& name);

// The wall clock, in ns since 1970, the clock of file times.
std::int64_t WallClockNs();

// The names in folder `name`, "." and ".." left out, sorted byte by byte.
std::vector<std::string> FolderEntries(const std::string& name);

// Hands the names that FolderEntries(name) gives to `visit`, one at a time,
// in the same order, with what KindOfPath says of each: a folder of many
// files costs the bytes of their names, not a string each, and no look at
// a file or folder that the folder itself tells apart.
void VisitFolderEntries(const std::string& name,
                        const std::function<void(const std::string& entry, PathKind kind)>& visit);

// Reads `name` whole.
std::string ReadFileBytes(const std::string& name);

// Reads at most `limit` bytes from the start of `name`.
std::string ReadFileStart(const std::string& name, std::size_t limit);

// True when `name` is a file (or a link to one) that holds `bytes`; false
// for anything else, a failure to read it among them, which is never reported.
bool FileHolds(const std::string& name, const std::string& bytes);

// Makes folder `name` and the folders above it that are missing.
void MakeFolders(const std::string& name);

// Gives `name` the contents `bytes`: does nothing when it holds them already,
// otherwise writes a temporary file beside it and renames that over it, so a
// reader sees the old file or the new one, never a part. True when written.
bool ReplaceFile(const std::string& name, const std::string& bytes);

// Removes file `name`; a file that is gone already is no failure.
void RemoveFile(const std::string& name);

// ReplaceFile in two steps, so that files can be written on any thread and
// put in place in a fixed order: the temporary file, written whole, waits for
// Commit, and is removed if it never comes.
class PendingFile {
 public:
  PendingFile() = default;  // nothing to put in place
  PendingFile(PendingFile&& other) noexcept;
  PendingFile& operator=(PendingFile&& other) noexcept;
  ~PendingFile();

  // Puts the new file in place; false when there was nothing to do.
  bool Commit();

  // For a file that StartFile gave: adds `bytes` at its end, writes `bytes`
  // over what it holds at `at`, or hands all it holds to `take`, a block at
  // a time, in order.
  void Append(std::string_view bytes);
  void WriteAt(std::uint64_t at, std::string_view bytes);
  void ReadBack(const std::function<void(std::string_view block)>& take);

 private:
  friend PendingFile PrepareFile(const std::string& name, const std::string& bytes);
  friend PendingFile StartFile(const std::string& name);
  void Discard() noexcept;
  // Opens the temporary file, empty: one without a name when `unnamed`
  // allows it and the file system has them.
  void OpenTemp(bool unnamed);
  int OpenFd() const { return unnamed_ >= 0 ? unnamed_ : named_; }
  std::string name_;  // empty when the file holds its bytes already
  std::string temp_;  // the temporary file's name, or empty
  int named_ = -1;    // the temporary file, while StartFile's is open
  int unnamed_ = -1;  // or a file without a name, open, to be linked in as name_
};

// The first step of ReplaceFile(name, bytes).
PendingFile PrepareFile(const std::string& name, const std::string& bytes);

// An empty temporary file beside `name`, open, to be written a piece at a
// time and put in place as `name` by Commit, for a file too large to be held.
PendingFile StartFile(const std::string& name);

}  // namespace prsloom

#endif  // PRSLOOM_MD_MD_DISK_H_
