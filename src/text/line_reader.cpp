#include "text/line_reader.h"

#include <cstdint>
#include <cstring>

namespace prsloom {

namespace {

constexpr char CtrlZ = 26;
constexpr std::size_t ChunkSize = 1 << 16;

// Makes sure a byte is buffered at reader.Next unless the file is done;
// returns false at the end of the file.
bool FillBuffer(LineReader& reader) {
  if (reader.Next < reader.Size) return true;
  if (reader.FileDone) return false;
  if (!reader.Buffer) {
    if (reader.Capacity == 0) reader.Capacity = ChunkSize;
    reader.Buffer.reset(new char[reader.Capacity]);
  }
  const std::size_t got = ReadSome(reader.File, reader.Buffer.get(), reader.Capacity);
  reader.Size = got;
  reader.Next = 0;
  if (got == 0) reader.FileDone = true;
  return got != 0;
}

}  // namespace

LineReader OpenLineReader(const std::string& name) {
  LineReader reader;
  reader.File = OpenForReading(name);
  return reader;
}

bool OpenLineReaderIfFile(const std::string& name, LineReader& reader) {
  std::uint64_t size = 0;
  if (!OpenRegularFile(name, reader.File, size)) return false;
  // A small file gets a buffer of its size; one that grows while it is read
  // (a page may be written over it) is still read on to its end.
  reader.Capacity = size > 0 && size < ChunkSize ? static_cast<std::size_t>(size) : ChunkSize;
  return true;
}

bool AtEnd(LineReader& reader) {
  return !FillBuffer(reader) || reader.Buffer[reader.Next] == CtrlZ;
}

std::string ReadLine(LineReader& reader) {
  std::string line;
  while (FillBuffer(reader)) {
    const char* start = reader.Buffer.get() + reader.Next;
    const std::size_t left = reader.Size - reader.Next;
    std::size_t i = 0;
    while (i < left && start[i] != '\n' && start[i] != '\r' && start[i] != CtrlZ) ++i;
    line.append(start, i);
    reader.Next += i;
    if (i == left) continue;  // the line goes on in the next chunk
    const char stop = start[i];
    if (stop == CtrlZ) break;  // stays unread: the file ends here
    ++reader.Next;
    if (stop == '\n') break;
    // A CR is dropped wherever it stands.
  }
  return line;
}

void CloseLineReader(LineReader& reader) { Close(reader.File); }

}  // namespace prsloom
