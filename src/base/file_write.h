// Files as the companions write them: whole or not at all. A new file is
// written beside its place and put there in one step, so a reader sees the
// old file or the new one, never a part, and a write that fails leaves the
// old file as it was. Beneath a held folder, every name goes by descriptors
// (base/confined_tree.h): no link is followed and nothing outside is touched.
#ifndef PRSLOOM_BASE_FILE_WRITE_H_
#define PRSLOOM_BASE_FILE_WRITE_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/status.h"

namespace prsloom {

// Makes folder `name` and the folders above it that are missing.
Status MakeFolders(const std::string& name);

// Removes file `name` from its folder, held while it does so (a link at
// `name` is removed, not followed); a file that is gone already is no failure.
Status RemoveFile(const std::string& name);

// Gives `name` the contents `bytes`: does nothing when it holds them already,
// otherwise writes a temporary file beside it and renames that over it.
// True when written.
Result<bool> ReplaceFile(const std::string& name, std::string_view bytes);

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
  Result<bool> Commit();

  // For a file that StartFile gave: adds `bytes` at its end, writes `bytes`
  // over what it holds at `at`, or hands all it holds to `take`, a block at
  // a time, in order.
  Status Append(std::string_view bytes);
  Status WriteAt(std::uint64_t at, std::string_view bytes);
  Status ReadBack(const std::function<void(std::string_view block)>& take);

 private:
  friend Result<PendingFile> PrepareFile(const std::string& name, std::string_view bytes);
  friend Result<PendingFile> StartFile(const std::string& name);
  void Discard() noexcept;
  // Opens the temporary file, empty: one without a name when `unnamed`
  // allows it and the file system has them.
  Status OpenTemp(bool unnamed);
  int OpenFd() const { return unnamed_ >= 0 ? unnamed_ : named_; }
  std::string ShownAs() const;
  std::string name_;  // empty when the file holds its bytes already
  std::string leaf_;  // the last part of name_
  std::string temp_;  // the temporary file's name in folder_, or empty
  int folder_ = -1;   // the folder of name_, held from the start: every later
                      // step goes by it, so a link or folder put in its place
                      // meanwhile is never followed
  int named_ = -1;    // the temporary file, while StartFile's is open
  int unnamed_ = -1;  // or a file without a name, open, to be linked in as leaf_
};

// The first step of ReplaceFile(name, bytes).
Result<PendingFile> PrepareFile(const std::string& name, std::string_view bytes);

// An empty temporary file beside `name`, open, to be written a piece at a
// time and put in place as `name` by Commit, for a file too large to be held.
Result<PendingFile> StartFile(const std::string& name);

// Writes `bytes` as `path` (names joined by "/") beneath the folder `rootFd`,
// making its folders: to a temporary name in its folder, then renamed into
// place. A link on the way is refused (ELOOP); a folder in its place is "a
// folder is in the way".
Status WriteFileBeneath(int rootFd, const std::string& path, std::string_view bytes);

// Writes `bytes` to the new file `path` beneath `rootFd`, making its folders,
// never over anything: whatever is there already is EEXIST, a link on the way
// ELOOP. A write that fails leaves the file made, with what was written.
Status CreateFileBeneath(int rootFd, const std::string& path, std::string_view bytes);

// The same for the rest of the open file `fromFd`, copied in fixed pieces to
// `leaf` in the open folder `folderFd`.
Status CopyFileInto(int folderFd, const std::string& leaf, int fromFd);

}  // namespace prsloom

#endif  // PRSLOOM_BASE_FILE_WRITE_H_
