// Reads build scripts, variable files and list files line by line: LF and
// CR LF end a line, every other CR vanishes, and a Ctrl-Z ends the file.
#ifndef PRSLOOM_TEXT_LINE_READER_H_
#define PRSLOOM_TEXT_LINE_READER_H_

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "text/disk.h"
#include "text/kept_inputs.h"

namespace prsloom {

struct LineReader {
  OpenFile File;
  std::unique_ptr<char[]>
      Buffer;  // one chunk of the file, allocated at the first read, never zero-filled
  const char* Data = nullptr;   // the bytes at hand: Buffer's, or the kept ones
  std::size_t Size = 0;         // bytes at Data
  std::size_t Next = 0;         // index at Data of the next byte
  bool FileDone = false;        // the file has no bytes beyond Data
  std::size_t Capacity = 0;     // bytes that Buffer holds at most; 0 for a whole chunk
  std::string Name;             // the file's name, as given
  KeptBytes Kept;               // the whole file as it was kept, read from memory
  bool KeepFirstChunk = false;  // the first chunk is the whole file, as far as its size tells
};

// Opens `name` for reading line by line.
LineReader OpenLineReader(const std::string& name);

// The existence test and the opening in one, as OpenRegularFile does them:
// when `name` denotes an existing regular file, opens it into `reader` and
// returns true; otherwise opens nothing and returns false. A small file is
// kept once read whole, and read from memory while nothing writes to it.
bool OpenLineReaderIfFile(const std::string& name, LineReader& reader);

// True when no byte of the file is left or the next byte is a Ctrl-Z.
bool AtEnd(LineReader& reader);

// Returns the bytes up to the next LF, Ctrl-Z or end of file, without any CR,
// and moves past the LF (never past a Ctrl-Z). At the end: the empty line.
std::string ReadLine(LineReader& reader);

// As ReadLine, appending the line to `line`.
void AppendLine(LineReader& reader, std::string& line);

// The lines of `bytes` by the rules of ReadLine: LF ends a line, CR
// vanishes, Ctrl-Z ends the text.
std::vector<std::string> SplitLines(std::string_view bytes);

// Closes the file, reporting a failed close.
void CloseLineReader(LineReader& reader);

}  // namespace prsloom

#endif  // PRSLOOM_TEXT_LINE_READER_H_
