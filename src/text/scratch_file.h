// Bytes kept on disk rather than in memory: a value that has grown past a few
// MB waits there until a page takes it. The file has no name in any folder,
// so nothing is left behind when the run ends, however it ends.
#ifndef PRSLOOM_TEXT_SCRATCH_FILE_H_
#define PRSLOOM_TEXT_SCRATCH_FILE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace prsloom {

class ScratchFile {
 public:
  // A new, empty one in the folder for temporary files ($TMPDIR, else
  // /tmp); none where the system cannot make one.
  static std::shared_ptr<ScratchFile> Make();

  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
  ~ScratchFile();

  // The bytes appended so far, written out or not.
  std::uint64_t Size() const { return written_ + gathered_.size(); }

  // Appends `bytes`, which are kept whatever happens: they are gathered in
  // memory and written out a block at a time. False when a write failed
  // (errno tells why); the bytes not written out stay gathered.
  bool Append(std::string_view bytes);

  // Reads `size` bytes from `offset`, which lie within Size(), into `buffer`;
  // false, with errno set, when the system fails.
  bool ReadAt(std::uint64_t offset, char* buffer, std::size_t size) const;

  // Appends the first `length` bytes (within Size()) to `out`; false, with
  // errno set, when the system fails.
  bool AppendStartTo(std::string& out, std::uint64_t length) const;

  // The name that reports give the file.
  static constexpr std::string_view ReportName = "a temporary file";

 private:
  explicit ScratchFile(int fd) : fd_(fd) {}
  // Writes as much of `bytes` as the system takes at the file's end; returns
  // how much that was (errno tells why when it is not all).
  std::size_t WriteAtEnd(std::string_view bytes);

  int fd_;
  std::uint64_t written_ = 0;  // the file's size
  std::string gathered_;       // the bytes that follow, not written yet
};

}  // namespace prsloom

#endif  // PRSLOOM_TEXT_SCRATCH_FILE_H_
