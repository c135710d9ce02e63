// The file system as the program sees it: the existence test, reading, and
// creating pages. Every failure the operating system reports becomes a
// FatalStop whose report names the file and the reason.
#ifndef PRSLOOM_TEXT_DISK_H_
#define PRSLOOM_TEXT_DISK_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace prsloom {

// Which file an open descriptor is: its device and inode numbers. The inode
// is 0 where the system gives none (Windows): such a file may be any file.
struct FileIdentity {
  std::uint64_t Device = 0;
  std::uint64_t Inode = 0;
  bool Known() const { return Inode != 0; }
  bool operator==(const FileIdentity&) const = default;
};

// The identity of the open descriptor `fd`; unknown when it has none.
FileIdentity DescriptorIdentity(int fd);

// An open file; owns its descriptor and closes it when destroyed (without a
// report: Close() is the call that reports a failed close).
struct OpenFile {
  int Fd = -1;
  std::string Name;
  FileIdentity Identity;  // set by OpenRegularFile and CreateForWriting
  // Created anew by CreateForWriting, so none of the files kept in memory, and
  // how many files had been kept then; its identity is not taken.
  bool MadeAnew = false;
  std::uint64_t KeptBefore = 0;
  // Opened by CreateForWriting over a page that was there, without cutting it
  // short: it is emptied at the first reading of that file in the run, or at
  // a close before it is written, and WriteAll writes only what differs.
  bool OverOldPage = false;
  std::uint64_t OldSize = 0;  // the old page's size, when OverOldPage
  // Written in place over an old page, from its start: where the next bytes
  // go, and whether the bytes so far were those it held already, so that the
  // comparison goes on with them.
  bool InPlace = false;
  bool SameSoFar = false;
  std::uint64_t WriteFrom = 0;
  // Pieces of a page are written and EndPieces is still to come: closed or
  // dropped before it, the file is emptied, so no page is left partly written.
  bool PiecesPending = false;
  // Opened for reading while it is the page being written in pieces: it reads
  // as the empty file that the run would see before the page is complete.
  bool ReadsEmpty = false;

  OpenFile() = default;
  OpenFile(int fd, std::string name) : Fd(fd), Name(std::move(name)) {}
  OpenFile(OpenFile&& other) noexcept;
  OpenFile& operator=(OpenFile&& other) noexcept;
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile();
};

// True when `name`, unchanged, denotes an existing regular file. False for the
// empty name, a folder, nothing there, and a name holding a NUL byte.
bool IsRegularFile(const std::string& name);

// Opens `name` for reading only.
OpenFile OpenForReading(const std::string& name);

// The existence test and the opening in one: when `name` denotes an existing
// regular file (as IsRegularFile says), opens it into `file`, sets `size` to
// its size and returns true; otherwise opens nothing and returns false. A
// file that exists but cannot be opened stops the run.
bool OpenRegularFile(const std::string& name, OpenFile& file, std::uint64_t& size);

// Creates `name`, or truncates it when it exists, for writing. Whatever is
// kept of that file in memory is forgotten, here and once it is written. An
// existing regular page is emptied only when the run would see its old bytes:
// any reading of that file, under whatever name, finds it empty, and so does
// the disk when the file is closed or destroyed before it is written.
OpenFile CreateForWriting(const std::string& name);

// Reads up to `size` bytes into `buffer`; returns 0 at the end of the file.
std::size_t ReadSome(OpenFile& file, char* buffer, std::size_t size);

// Opens, reads whole and closes `name`.
std::string ReadWholeFile(const std::string& name);

// The bytes of a file read whole, in a buffer that is not zero-filled first.
struct FileBytes {
  std::unique_ptr<char[]> Data;
  std::size_t Size = 0;
  std::string_view View() const { return {Data.get(), Size}; }
};

// Reads the open `file`, known to hold `size` bytes, into a buffer that is
// not zero-filled first, and closes it: reading stops once they are in, or at
// an earlier end. A size of 0, which some files report whatever they hold,
// reads on to the end.
FileBytes ReadWholeFileBytes(OpenFile& file, std::uint64_t size);

// A large file's bytes seen in place through a read-only mapping, with no copy.
// Another process may cut the file short while it is mapped, and touching a
// page past its new end raises SIGBUS. A handler catches that fault when it
// falls in a mapping made here: it puts zero pages in place of the whole
// mapping, so that the reader goes on, and marks the mapping cut short. A
// reader that sees CutShort() after its work must not use what it made from
// the bytes; it reads the file again instead. A fault anywhere else goes to
// the handler that was there before, or ends the program as it always did.
class MappedFile {
 public:
  MappedFile() = default;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile();

  // Maps the open `file`, known to hold `size` bytes (more than 0), and
  // returns true; false, mapping nothing, where the system cannot or too
  // many mappings are in use. The file stays open.
  bool Map(const OpenFile& file, std::uint64_t size);

  std::string_view View() const { return {data_, size_}; }

  // True once the file was found cut short under the mapping.
  bool CutShort() const;

 private:
  const char* data_ = nullptr;
  std::size_t size_ = 0;
  int slot_ = -1;  // its entry among the guarded ranges
};

// True while a mapping that is still in use has been cut short: what is made
// from it meanwhile, an error line included, is made from zeros.
bool AnyMappingCutShort();

// Thrown in place of an error line while a mapping in use is cut short: the
// error may come from the zeros. The reader of that mapping catches it.
struct MappedInputCut {};

// A file this size or larger is read through a mapping where it can be.
constexpr std::size_t MapMinimum = std::size_t{1} << 20;

// Moves the open file's position back to its start, for reading it again.
void Rewind(OpenFile& file);

// Moves the open file's position to `offset` bytes from its start.
void SeekTo(OpenFile& file, std::uint64_t offset);

// Asks that the memory of a large buffer be backed by huge pages, so that
// filling it takes one page fault per 2 MB instead of one per 4 KB. A hint
// only: it changes no byte, and does nothing for a buffer under
// HugePageMinimum, where the system does not offer it, or when it is refused.
void AdviseHugePages(char* data, std::size_t size);

// The least size of a buffer worth backing by huge pages.
constexpr std::size_t HugePageMinimum = std::size_t{4} << 20;

// Writes all of `bytes`. When the write fails, the file is truncated to empty
// before the run stops, so no page is ever left partly written. Over an old
// page, the bytes it holds already are left as they are, and so is the file
// when they are all the same.
void WriteAll(OpenFile& file, std::string_view bytes);

// WriteAll of a page given in pieces, without joining them: the pieces are
// written in turn, and over an old page the comparison goes on from one to
// the next. EndPieces then cuts off what the old page held past them.
void WritePiece(OpenFile& file, std::string_view bytes);
void EndPieces(OpenFile& file);

// As WritePiece for a piece of a page written while the page is still being
// made: from the first piece on, any reading of that file, under whatever
// name, finds it empty until EndPieces.
void WriteEarlyPiece(OpenFile& file, std::string_view bytes);

// Forgets the pieces written so far: the page is written from its start again.
void RestartPieces(OpenFile& file);

// Empties a page whose bytes could not all be written and stops the run with
// `report`, so that no page is ever left partly written.
[[noreturn]] void EmptyPageAndStop(OpenFile& file, const std::string& report);

// Closes the file and reports a failed close.
void Close(OpenFile& file);

// Test seam: the `n`-th input/output call from now (1 = the next one) fails
// with `error`, as if the operating system had refused it. 0 disarms it.
void FailIoCall(unsigned long n, int error);

// Test seam: the number of input/output calls made so far.
unsigned long IoCallCount();

// Counts one input/output call; true when the seam says it must fail (it then
// sets errno). Used by the disk and console layers only.
bool IoCallFails();

// Builds the report line for a failed operation on `name`: "PROGRAM: cannot
// WHAT NAME: REASON", PROGRAM being State.ProgramName.
std::string OsReport(std::string_view what, std::string_view name, int error);

// For explanations, once a run has stopped or beside a run, never changing
// it: these report nothing, stop nothing and are not counted by the seam.

// Reads `name` whole into `bytes`; false when it cannot (bytes is then empty).
bool PeekWholeFile(const std::string& name, std::string& bytes);

// The names in the folder `folder` ("" is the current folder), sorted; none
// when it cannot be read.
std::vector<std::string> FolderNames(const std::string& folder);

// True when `name` denotes an existing folder.
bool IsFolderName(const std::string& name);

}  // namespace prsloom

#endif  // PRSLOOM_TEXT_DISK_H_
