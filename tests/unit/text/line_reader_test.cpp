// Reading scripts, variable files and list files line by line: line ends,
// the vanishing CR, Ctrl-Z as the end of the file, and the read chunks.
#include "text/line_reader.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "test_support.h"
#include "text/fatal_stop.h"

namespace prsloom {
namespace {

using namespace std::string_literals;
using Lines = std::vector<std::string>;

// The lines a reader yields when the end test is made before every line.
Lines ReadAllLines(const std::string& name) {
  LineReader reader = OpenLineReader(name);
  // At the end of the file ReadLine returns an empty line, the same as for a blank one, so only
  // AtEnd can stop this loop correctly.
  Lines lines;
  while (!AtEnd(reader)) lines.push_back(ReadLine(reader));
  CloseLineReader(reader);
  return lines;
}

struct LinesCase {
  const char* why;
  std::string bytes;
  Lines want;
};

// Literals are split after \x1a where a letter from a to f follows, because a hex escape takes in
// every hex digit after it: "\x1ab" would be one oversized escape. Texts holding a NUL need the s
// suffix, or the string would stop at the first NUL.
const LinesCase LinesCases[] = {
    {"LF ends a line", "a\nb\n", {"a", "b"}},
    {"CR LF ends a line", "a\r\nb\r\n", {"a", "b"}},
    {"a bare CR vanishes", "a\rb\r\n", {"ab"}},
    {"a CR at the end of the file vanishes", "a\r", {"a"}},
    {"CRs before a LF all vanish", "a\r\r\r\nb", {"a", "b"}},
    {"LF CR: the CR belongs to the next line and vanishes", "a\n\rb\n", {"a", "b"}},
    {"last line without a line end", "a\nb", {"a", "b"}},
    {"empty file", "", {}},
    {"a single line end", "\n", {""}},
    {"a single CR LF", "\r\n", {""}},
    {"a single CR is one empty line", "\r", {""}},
    {"two line ends at the end give an empty last line", "a\n\n", {"a", ""}},
    {"empty lines inside count", "\n\na\n", {"", "", "a"}},
    {"Ctrl-Z at the start: no line at all",
     "\x1a"
     "a\nb\n",
     {}},
    {"Ctrl-Z inside a line ends it and the file",
     "ab\x1a"
     "cd\ne\n",
     {"ab"}},
    {"Ctrl-Z at the start of a later line",
     "a\n\x1a"
     "b\n",
     {"a"}},
    {"Ctrl-Z after a CR", "a\r\x1a\n", {"a"}},
    {"NUL is part of the line", "a\0b\n\0\n"s, {"a\0b"s, "\0"s}},
    {"high bytes are part of the line", "\xff\xfe\x80\n\xe4", {"\xff\xfe\x80", "\xe4"}},
    {"blanks and tabs stay", " \t a \t\n", {" \t a \t"}},
};

TEST_F(RunTest, LineReaderLines) {
  for (const LinesCase& c : LinesCases) {
    SCOPED_TRACE(c.why);
    WriteFile("in.txt", c.bytes);
    EXPECT_EQ(c.want, ReadAllLines("in.txt"));
    // The same table runs through SplitLines, so the rules for text in memory and for a file on
    // disk cannot drift apart.
    EXPECT_EQ(c.want, SplitLines(c.bytes)) << "split from memory";
  }
}

TEST_F(RunTest, LineReaderReadAtTheEndGivesEmptyLinesAndStays) {
  for (const std::string& bytes : {"a\n"s, "a"s,
                                   "a\n\x1a"
                                   "b\n"s,
                                   ""s}) {
    SCOPED_TRACE(bytes);
    WriteFile("in.txt", bytes);
    LineReader reader = OpenLineReader("in.txt");
    // The empty input has no line "a" to read first; it must be at its end straight away.
    if (!bytes.empty()) {
      EXPECT_EQ("a", ReadLine(reader));
    }
    // In the third input the Ctrl-Z stands right after the LF, so the end is reached although "b"
    // still follows in the file.
    EXPECT_TRUE(AtEnd(reader));
    EXPECT_EQ("", ReadLine(reader));
    EXPECT_EQ("", ReadLine(reader));
    EXPECT_TRUE(AtEnd(reader));
    CloseLineReader(reader);
  }
}

// A ReadLine without an end test still stops at a Ctrl-Z and never moves past it.
TEST_F(RunTest, LineReaderNeverMovesPastCtrlZ) {
  WriteFile("in.txt",
            "a\x1a"
            "b\nc\n");
  LineReader reader = OpenLineReader("in.txt");
  EXPECT_EQ("a", ReadLine(reader));
  EXPECT_EQ("", ReadLine(reader));
  EXPECT_EQ("", ReadLine(reader));
  EXPECT_TRUE(AtEnd(reader));
  CloseLineReader(reader);
}

// A line end is found however far into the line it stands: the reader looks
// at the first bytes one by one and at the rest in growing blocks.
TEST_F(RunTest, LineReaderFindsLineEndsAtEveryDistance) {
  for (const std::size_t length : {1, 31, 32, 33, 255, 288, 289, 800, 5000, 40000}) {
    // The filler is a high byte, negative where char is signed, so a search that compares bytes
    // wrongly would show up here.
    const std::string line(length, '\xe4');
    // The same tail "y" follows each stop byte: after a LF it is a line of its own, after a bare
    // CR it joins the long line, and after a Ctrl-Z it is never read.
    const struct {
      const char* stop;
      Lines want;
    } ends[] = {{"\n", {line, "y"}}, {"\r", {line + "y"}}, {"\x1a", Lines{line}}};
    for (const auto& end : ends) {
      // The braces turn the char into an int, so the trace shows a number and not a raw control
      // byte.
      SCOPED_TRACE(testing::Message() << length << " bytes, then byte " << int{end.stop[0]});
      WriteFile("in.txt", line + end.stop + "y\n");
      EXPECT_EQ(end.want, ReadAllLines("in.txt"));
    }
  }
}

constexpr std::size_t Chunk = 1 << 16;  // what the reader asks the file for at once

TEST_F(RunTest, LineReaderLinesLongerThanAChunk) {
  // This is 196625 bytes, so the first line runs through three whole chunks and 17 bytes into a
  // fourth. The last one starts in the middle of a chunk and ends with the file, without a line
  // end.
  const std::string longLine(3 * Chunk + 17, 'x');
  WriteFile("in.txt", longLine + "\r\nshort\r\n" + longLine);
  // The outer parentheses keep the macro from taking the commas inside the braces as separators of
  // its arguments.
  EXPECT_EQ((Lines{longLine, "short", longLine}), ReadAllLines("in.txt"));
}

TEST_F(RunTest, LineReaderLineEndsAtTheChunkBoundary) {
  struct Boundary {
    const char* why;
    std::string bytes;
    Lines want;
  };
  // One byte short of a chunk, so the first byte appended to it lands at offset 65535, the last of
  // the first chunk, and the second at 65536, in the next one. The other string fills the chunk,
  // so whatever follows it opens the next.
  const std::string a(Chunk - 1, 'a');
  const std::string b(Chunk, 'b');
  const Boundary cases[] = {
      {"CR LF split across the boundary", a + "\r\nz\n", {a, "z"}},
      {"LF as the last byte of a chunk", a + "\nz", {a, "z"}},
      {"LF as the first byte of the next chunk", b + "\nz", {b, "z"}},
      {"bare CR at the end of a chunk", a + "\rz\n", {a + "z"}},
      {"Ctrl-Z as the first byte of the next chunk",
       b + "\x1a"
           "z\n",
       {b}},
      {"file of exactly one chunk ending in LF", a + "\n", {a}},
      {"line end at the boundary followed by an empty line", a + "\n\n", {a, ""}},
  };
  for (const Boundary& c : cases) {
    SCOPED_TRACE(c.why);
    WriteFile("in.txt", c.bytes);
    EXPECT_EQ(c.want, ReadAllLines("in.txt"));
  }
}

TEST_F(RunTest, LineReaderReadFailureNamesTheFile) {
  WriteFile("script.mak", "a\n");
  LineReader reader = OpenLineReader("script.mak");
  // Set only after the file is open, so the call that fails is the first one AtEnd makes to get
  // bytes.
  FailIoCall(1, EIO);
  try {
    AtEnd(reader);
    FAIL() << "the failed read went unnoticed";
  } catch (const FatalStop& stop) {
    EXPECT_NE(std::string::npos, stop.report.find("script.mak")) << stop.report;
  }
}

TEST_F(RunTest, LineReaderOpenFailureNamesTheFile) {
  WriteFile("list.txt", "a\n");
  // Set after WriteFile and before the open, so the open itself is the call that fails.
  FailIoCall(1, EACCES);
  try {
    OpenLineReader("list.txt");
    FAIL() << "the failed open went unnoticed";
  } catch (const FatalStop& stop) {
    EXPECT_NE(std::string::npos, stop.report.find("list.txt")) << stop.report;
  }
}

}  // namespace
}  // namespace prsloom
