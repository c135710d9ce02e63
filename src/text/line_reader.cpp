#include "text/line_reader.h"

#include <cstdint>
#include <cstring>

namespace prsloom {

namespace {

constexpr char CtrlZ = 26;
constexpr std::size_t ChunkSize = 1 << 16;

bool EndsLinePart(char c) { return c == '\n' || c == '\r' || c == CtrlZ; }

// Where the first LF, CR or Ctrl-Z stands in `size` bytes at `data`, or
// `size`. The first bytes are looked at one by one, so that short lines cost
// little; past them memchr takes blocks that double in size, so that a long
// line costs a few passes of memchr and a short one never a long block.
std::size_t LineStop(const char* data, std::size_t size) {
  constexpr std::size_t Head = 32;
  std::size_t at = 0;
  for (const std::size_t head = size < Head ? size : Head; at < head; ++at)
    if (EndsLinePart(data[at])) return at;
  std::size_t block = 256;
  while (at < size) {
    const std::size_t length = size - at < block ? size - at : block;
    const char* first = nullptr;  // each search narrows the next one
    for (const char stop : {'\n', '\r', CtrlZ}) {
      const std::size_t span =
          first == nullptr ? length : static_cast<std::size_t>(first - (data + at));
      if (const void* found = std::memchr(data + at, stop, span))
        first = static_cast<const char*>(found);
    }
    if (first != nullptr) return static_cast<std::size_t>(first - data);
    at += length;
    if (block < ChunkSize) block *= 2;
  }
  return size;
}

// The kept bytes are used up. While they are still the file's, the file
// ends there; when a page was written over it meanwhile, the file is read on
// from there, as it would have been from a descriptor kept open.
bool ReadOnAfterKept(LineReader& reader) {
  if (FindKept(reader.Name) == reader.Kept) {
    reader.FileDone = true;
    return false;
  }
  reader.File = OpenForReading(reader.Name);
  SeekTo(reader.File, reader.Kept->size());
  reader.Kept.reset();
  return true;
}

// Makes sure a byte is at reader.Next unless the file is done; returns false
// at the end of the file.
bool FillBuffer(LineReader& reader) {
  if (reader.Next < reader.Size) return true;
  if (reader.FileDone) return false;
  if (reader.Kept) {
    if (reader.Data == nullptr && !reader.Kept->empty()) {
      reader.Data = reader.Kept->data();
      reader.Size = reader.Kept->size();
      return true;
    }
    if (!ReadOnAfterKept(reader)) return false;
  }
  if (!reader.Buffer) {
    if (reader.Capacity == 0) reader.Capacity = ChunkSize;
    reader.Buffer.reset(new char[reader.Capacity]);
  }
  const bool firstChunk = reader.Data == nullptr;
  reader.Data = reader.Buffer.get();
  const std::size_t got = ReadSome(reader.File, reader.Buffer.get(), reader.Capacity);
  reader.Size = got;
  reader.Next = 0;
  if (got == 0) reader.FileDone = true;
  if (reader.KeepFirstChunk) {
    // Kept at once, so that a page written over the file while it is read
    // forgets it; dropped again when the file turns out to hold more.
    if (firstChunk && got == reader.Capacity)
      Keep(reader.Name, reader.File.Identity, {reader.Data, got});
    else if (got != 0)
      ForgetKept(reader.Name);
    if (!firstChunk) reader.KeepFirstChunk = false;
  }
  return got != 0;
}

}  // namespace

LineReader OpenLineReader(const std::string& name) {
  LineReader reader;
  reader.File = OpenForReading(name);
  return reader;
}

bool OpenLineReaderIfFile(const std::string& name, LineReader& reader) {
  reader.Name = name;
  if ((reader.Kept = FindKept(name))) return true;
  std::uint64_t size = 0;
  if (!OpenRegularFile(name, reader.File, size)) return false;
  reader.KeepFirstChunk = size > 0 && size < ChunkSize;
  // A small file gets a buffer of its size; one that grows while it is read
  // (a page may be written over it) is still read on to its end.
  reader.Capacity = size > 0 && size < ChunkSize ? static_cast<std::size_t>(size) : ChunkSize;
  return true;
}

bool AtEnd(LineReader& reader) { return !FillBuffer(reader) || reader.Data[reader.Next] == CtrlZ; }

void AppendLine(LineReader& reader, std::string& line) {
  while (FillBuffer(reader)) {
    const char* start = reader.Data + reader.Next;
    const std::size_t left = reader.Size - reader.Next;
    const std::size_t i = LineStop(start, left);
    line.append(start, i);
    reader.Next += i;
    if (i == left) continue;  // the line goes on in the next chunk
    const char stop = start[i];
    if (stop == CtrlZ) break;  // stays unread: the file ends here
    ++reader.Next;
    if (stop == '\n') break;
    // A CR is dropped wherever it stands.
  }
}

std::string ReadLine(LineReader& reader) {
  std::string line;
  AppendLine(reader, line);
  return line;
}

void CloseLineReader(LineReader& reader) { Close(reader.File); }

std::vector<std::string> SplitLines(std::string_view bytes) {
  std::vector<std::string> lines;
  std::string line;
  std::size_t i = 0;
  while (i < bytes.size() && bytes[i] != CtrlZ) {
    const char c = bytes[i++];
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else if (c != '\r') {
      line += c;
    }
    if (i == bytes.size() || bytes[i] == CtrlZ) {
      if (c != '\n') lines.push_back(line);
    }
  }
  return lines;
}

}  // namespace prsloom
