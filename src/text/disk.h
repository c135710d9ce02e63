// The file system as the program sees it: the existence test, opening,
// reading and creating files, and the seam that makes a call fail. Every
// failure the operating system reports becomes a FatalStop whose report names
// the file and the reason. Pages are written by text/page_write.h, large
// files mapped by text/mapped_file.h, and explanations look by text/disk_peek.h.
#ifndef PRSLOOM_TEXT_DISK_H_
#define PRSLOOM_TEXT_DISK_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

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

// Moves the open file's position back to its start, for reading it again.
void Rewind(OpenFile& file);

// Moves the open file's position to `offset` bytes from its start.
void SeekTo(OpenFile& file, std::uint64_t offset);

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

}  // namespace prsloom

#endif  // PRSLOOM_TEXT_DISK_H_
