// Reads arbitrary bytes through LineReader and checks every line and every
// end test against a model of the rules: LF ends a line, every CR vanishes,
// a Ctrl-Z ends the file and is never passed.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "text/fatal_stop.h"
#include "text/line_reader.h"

namespace {

struct ModelReader {
  std::string_view Bytes;
  std::size_t Next = 0;
};

bool ModelAtEnd(const ModelReader& m) { return m.Next == m.Bytes.size() || m.Bytes[m.Next] == 26; }

std::string ModelReadLine(ModelReader& m) {
  const std::size_t stop = m.Bytes.find_first_of("\n\x1a", m.Next);
  const std::size_t end = stop == std::string_view::npos ? m.Bytes.size() : stop;
  std::string line;
  for (char c : m.Bytes.substr(m.Next, end - m.Next)) {
    if (c != '\r') line += c;
  }
  m.Next = (stop != std::string_view::npos && m.Bytes[stop] == '\n') ? stop + 1 : end;
  return line;
}

[[noreturn]] void Mismatch(const char* what) {
  std::fprintf(stderr, "LineReader differs from the model: %s\n", what);
  std::abort();
}

}  // namespace

std::string fileName;  // in a folder of its own

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fileName = prsloom::MakeTempFolder() + "/lines.txt";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte is control. When its five low bits are set, the rest
  // starts just before the end of the reader's first chunk (at the offset the
  // high bits give), so lines and CR LF pairs straddle the chunk boundary.
  // Bit 5 makes the end test only before every other line.
  const std::uint8_t control = data[0];
  std::string bytes;
  if ((control & 0x1f) == 0x1f) bytes.assign(65536 - (control >> 6), 'x');
  bytes.append(reinterpret_cast<const char*>(data) + 1, size - 1);
  prsloom::PutFile(fileName, bytes);

  ModelReader model{bytes};
  try {
    prsloom::LineReader reader = prsloom::OpenLineReader(fileName);
    unsigned step = 0;
    while (!ModelAtEnd(model)) {
      const bool testFirst = (control & 0x20) == 0 || (step & 1) == 0;
      if (testFirst && prsloom::AtEnd(reader)) Mismatch("end test true too early");
      if (prsloom::ReadLine(reader) != ModelReadLine(model)) Mismatch("line");
      ++step;
    }
    for (int i = 0; i < 2; ++i) {
      if (!prsloom::AtEnd(reader)) Mismatch("end test false at the end");
      if (!prsloom::ReadLine(reader).empty()) Mismatch("line read at the end not empty");
    }
    prsloom::CloseLineReader(reader);
  } catch (const prsloom::FatalStop& stop) {
    std::fprintf(stderr, "unexpected stop: %s\n", stop.report.c_str());
    std::abort();
  }
  return 0;
}
