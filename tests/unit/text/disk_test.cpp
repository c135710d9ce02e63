// The file system layer on real files in a temporary folder; the failure seam
// stands in for what real files cannot provoke.
#include "text/disk.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "test_support.h"
#include "text/disk_peek.h"
#include "text/fatal_stop.h"
#include "text/line_reader.h"
#include "text/mapped_file.h"
#include "text/page_write.h"
#include "text/run_state.h"

namespace prsloom {
namespace {

using namespace std::string_literals;

// The report of the FatalStop that `action` throws; fails the test if none.
template <typename Action>
std::string StopReport(Action action) {
  try {
    action();
  } catch (const FatalStop& stop) {
    return stop.report;
  }
  ADD_FAILURE() << "no FatalStop";
  return "";
}

TEST_F(RunTest, IsRegularFileOnlyForExistingFiles) {
  WriteFile("page.tpl", "x");
  WriteFile("empty.tpl", "");
  MakeFolder("folder");
  MakeFolder("sub");
  WriteFile("sub/in.tpl", "y");
  struct Case {
    const char* why;
    std::string name;
    bool want;
  };
  const Case cases[] = {
      {"a file", "page.tpl", true},
      {"an empty file", "empty.tpl", true},
      {"a file in a folder", "sub/in.tpl", true},
      {"the empty name", "", false},
      {"a folder", "folder", false},
      {"nothing there", "missing.tpl", false},
      {"a file name with a blank after it", "page.tpl ", false},
      {"a NUL cutting the name short would find page.tpl", "page.tpl\0x"s, false},
      {"a NUL at the end", "page.tpl\0"s, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.want, IsRegularFile(c.name));
  }
}

// The test made on the opened descriptor tells a regular file, and its size,
// from all else that an open for reading accepts.
TEST_F(RunTest, OpenRegularFileTellsFilesFromTheRest) {
  WriteFile("page.tpl", "twelve bytes");
  WriteFile("empty.tpl", "");
  MakeFolder("folder");
  ASSERT_EQ(0, ::mkfifo("pipe", 0600));  // opening it must not wait for a writer
  struct Case {
    const char* why;
    std::string name;
    bool want;
    std::uint64_t size;
  };
  const Case cases[] = {
      {"a file", "page.tpl", true, 12},    {"an empty file", "empty.tpl", true, 0},
      {"a folder", "folder", false, 0},    {"a pipe", "pipe", false, 0},
      {"a device", "/dev/null", false, 0}, {"nothing there", "missing.tpl", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    OpenFile file;
    std::uint64_t size = 99;
    EXPECT_EQ(c.want, OpenRegularFile(c.name, file, size));
    EXPECT_EQ(c.want, file.Fd >= 0);
    if (c.want) {
      EXPECT_EQ(c.size, size);
    }
  }
}

TEST_F(RunTest, ReadWholeFileKeepsEveryByte) {
  std::string binary;
  for (int i = 0; i < 256; ++i) binary += static_cast<char>(i);
  binary += "\r\n\r\x1a\0\n"s;
  std::string large;
  for (std::size_t i = 0; large.size() < 3 * 1024 * 1024 + 7; ++i)
    large += static_cast<char>(i * 7);
  for (const std::string& bytes : {""s, binary, large}) {
    SCOPED_TRACE(bytes.size());
    WriteFile("t.tpl", bytes);
    EXPECT_EQ(bytes, ReadWholeFile("t.tpl"));
  }
}

TEST_F(RunTest, ReadWholeFileOfAMissingFileStops) {
  const std::string report = StopReport([] { ReadWholeFile("missing.tpl"); });
  EXPECT_NE(std::string::npos, report.find("missing.tpl")) << report;
  EXPECT_NE(std::string::npos, report.find(std::strerror(ENOENT))) << report;
}

TEST_F(RunTest, NulInANameIsMissingForReadingAndCannotBeCreated) {
  WriteFile("a", "x");
  const std::string readReport = StopReport([] { OpenForReading("a\0b"s); });
  EXPECT_NE(std::string::npos, readReport.find("a\\0b")) << readReport;
  const std::string createReport = StopReport([] { CreateForWriting("a\0b"s); });
  EXPECT_NE(std::string::npos, createReport.find("a\\0b")) << createReport;
  EXPECT_EQ("x", ReadFile("a"));  // the cut-short name was not touched
}

// Each call of a routine that the seam can make fail, with the file the
// report must name.
TEST_F(RunTest, FailedCallsStopWithAReportNamingTheFile) {
  WriteFile("in.tpl", "contents");
  struct Case {
    const char* why;
    unsigned long failingCall;
    void (*action)();
  };
  const Case cases[] = {
      {"open for reading", 1, [] { ReadWholeFile("in.tpl"); }},
      {"read", 2, [] { ReadWholeFile("in.tpl"); }},
      {"create", 1, [] { CreateForWriting("in.tpl"); }},
      {"write", 2,
       [] {
         OpenFile file = CreateForWriting("in.tpl");
         WriteAll(file, "x");
       }},
      {"close", 3,
       [] {
         OpenFile file = CreateForWriting("in.tpl");
         WriteAll(file, "x");
         Close(file);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    FailIoCall(c.failingCall, EIO);
    const std::string report = StopReport(c.action);
    FailIoCall(0, 0);
    EXPECT_NE(std::string::npos, report.find("in.tpl")) << report;
    EXPECT_NE(std::string::npos, report.find(std::strerror(EIO))) << report;
  }
}

TEST_F(RunTest, TheSeamFailsOnceOnly) {
  WriteFile("in.tpl", "abc");
  FailIoCall(1, EIO);
  EXPECT_THROW(ReadWholeFile("in.tpl"), FatalStop);
  EXPECT_EQ("abc", ReadWholeFile("in.tpl"));
}

TEST_F(RunTest, CreateForWritingTruncates) {
  WriteFile("page.html", "old contents");
  {
    OpenFile file = CreateForWriting("page.html");
    EXPECT_EQ("", ReadWholeFile("page.html"));
    WriteAll(file, "new\r\n\0"s);
    Close(file);
  }
  EXPECT_EQ("new\r\n\0"s, ReadFile("page.html"));
}

// An old page is emptied only when the run would see it: every way of
// reading it finds it empty while it is being made, and it then holds what
// is written, as any page.
TEST_F(RunTest, AnOldPageReadsEmptyWhileItIsMade) {
  struct Case {
    const char* why;
    std::string (*read)(const std::string& name);
  };
  const Case cases[] = {
      {"read whole", [](const std::string& name) { return ReadWholeFile(name); }},
      {"opened if it is a file",
       [](const std::string& name) {
         OpenFile file;
         std::uint64_t size = 99;
         EXPECT_TRUE(OpenRegularFile(name, file, size));
         EXPECT_EQ(0u, size);
         return std::string(ReadWholeFileBytes(file, size).View());
       }},
      {"read line by line",
       [](const std::string& name) {
         LineReader reader = OpenLineReader(name);
         std::string lines;
         while (!AtEnd(reader)) lines += ReadLine(reader) + "|";
         CloseLineReader(reader);
         return lines;
       }},
      {"read line by line if it is a file",
       [](const std::string& name) {
         LineReader reader;
         EXPECT_TRUE(OpenLineReaderIfFile(name, reader));
         std::string lines;
         while (!AtEnd(reader)) lines += ReadLine(reader) + "|";
         CloseLineReader(reader);
         return lines;
       }},
      {"looked at for an explanation",
       [](const std::string& name) {
         std::string bytes = "unread";
         EXPECT_TRUE(PeekWholeFile(name, bytes));
         return bytes;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    WriteFile("page.html", "old\r\nbytes\r\n");
    OpenFile page = CreateForWriting("page.html");
    EXPECT_EQ("", c.read("page.html"));
    WriteAll(page, "new\r\n");
    Close(page);
    EXPECT_EQ("new\r\n", ReadFile("page.html"));
  }
}

// However an old page is given up before it is written, it ends empty, as
// if it had been truncated at its creation; a failed write empties it too.
TEST_F(RunTest, AnOldPageNotWrittenEndsEmpty) {
  struct Case {
    const char* why;
    void (*end)(OpenFile& page);
  };
  const Case cases[] = {
      {"closed", [](OpenFile& page) { Close(page); }},
      {"destroyed", [](OpenFile& page) { OpenFile dropped = std::move(page); }},
      {"replaced", [](OpenFile& page) { page = OpenFile(); }},
      {"the write fails",
       [](OpenFile& page) {
         FailIoCall(1, ENOSPC);
         EXPECT_THROW(WriteAll(page, "a longer page than the old one"), FatalStop);
         FailIoCall(0, 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    WriteFile("page.html", "old page");
    OpenFile page = CreateForWriting("page.html");
    c.end(page);
    Close(page);
    EXPECT_EQ("", ReadFile("page.html"));
  }
}

// Over an old page only what differs is written: the same bytes leave the
// file untouched, and it is cut to the new length.
TEST_F(RunTest, WriteAllOverAnOldPageGivesTheNewBytes) {
  const std::string large = std::string(3 << 20, 'x') + "end";
  struct Case {
    const char* why;
    std::string old;
    std::vector<std::string> writes;  // one WriteAll each
  };
  const Case cases[] = {
      {"the same bytes", "same\r\n\0\xff"s, {"same\r\n\0\xff"s}},
      {"shorter", "a longer old page", {"a long"}},
      {"longer", "short", {"short and then some"}},
      {"differs inside", "abcdef", {"abXdef"}},
      {"differs at the first byte", "abcdef", {"Xbcdef"}},
      {"empty now", "abcdef", {""}},
      {"differs past a compared chunk", large, {std::string(3 << 20, 'x') + "END"}},
      {"written in parts", "one two three", {"one ", "two ", "four"}},
      {"the same bytes in parts", "one two", {"one ", "two"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    WriteFile("page.html", c.old);
    struct stat before;
    ASSERT_EQ(0, ::stat("page.html", &before));
    OpenFile page = CreateForWriting("page.html");
    std::string want;
    for (const std::string& part : c.writes) {
      WriteAll(page, part);
      want += part;
    }
    Close(page);
    EXPECT_EQ(want, ReadFile("page.html"));
    struct stat after;
    ASSERT_EQ(0, ::stat("page.html", &after));
    EXPECT_EQ(before.st_ino, after.st_ino);
  }
}

// A page in pieces is compared with the old one across them: the same bytes
// leave the file untouched, time and all, however they are cut.
TEST_F(RunTest, WritePiecesOverAnOldPageCompareAcrossThePieces) {
  struct Case {
    const char* why;
    std::string old;
    std::vector<std::string> pieces;
    bool rewritten;
  };
  const Case cases[] = {
      {"the same bytes", "one\r\ntwo\0\xff"s, {"on", "e\r", "\ntwo\0\xff"s}, false},
      {"the same bytes, empty pieces among them", "one two", {"", "one", "", " two", ""}, false},
      {"the old page longer", "one two three", {"one ", "two"}, true},
      {"differs in the last piece", "one two", {"one ", "twO"}, true},
      {"longer than the old page", "one", {"one", " two"}, true},
  };
  const struct timespec long_ago[2] = {{978307200, 0}, {978307200, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    WriteFile("page.html", c.old);
    ASSERT_EQ(0, ::utimensat(AT_FDCWD, "page.html", long_ago, 0));
    OpenFile page = CreateForWriting("page.html");
    std::string want;
    for (const std::string& piece : c.pieces) {
      WritePiece(page, piece);
      want += piece;
    }
    EndPieces(page);
    Close(page);
    EXPECT_EQ(want, ReadFile("page.html"));
    struct stat after;
    ASSERT_EQ(0, ::stat("page.html", &after));
    EXPECT_EQ(c.rewritten, after.st_mtim.tv_sec != long_ago[0].tv_sec);
  }
}

TEST_F(RunTest, CreateInAMissingFolderStops) {
  const std::string report = StopReport([] { CreateForWriting("no/such/page.html"); });
  EXPECT_NE(std::string::npos, report.find("no/such/page.html")) << report;
}

TEST_F(RunTest, FailedWriteLeavesTheFileEmpty) {
  OpenFile file = CreateForWriting("page.html");
  WriteAll(file, "first part of the page");
  FailIoCall(1, ENOSPC);
  EXPECT_THROW(WriteAll(file, "second part"), FatalStop);
  Close(file);
  EXPECT_EQ("", ReadFile("page.html"));
}

// A file that another process cuts short under its mapping reads as zeros
// past the cut, with no signal, and says so; other mappings stay as they were.
TEST_F(RunTest, MappedFileCutShortReadsZerosAndSaysSo) {
  constexpr std::size_t Size = 3 << 20;
  WriteFile("cut", std::string(Size, 'a'));
  WriteFile("kept", std::string(Size, 'k'));
  OpenFile cutFile;
  OpenFile keptFile;
  std::uint64_t size = 0;
  ASSERT_TRUE(OpenRegularFile("cut", cutFile, size));
  ASSERT_TRUE(OpenRegularFile("kept", keptFile, size));
  {
    MappedFile cut;
    MappedFile kept;
    ASSERT_TRUE(cut.Map(cutFile, Size));
    ASSERT_TRUE(kept.Map(keptFile, Size));
    EXPECT_EQ('a', cut.View()[Size - 1]);
    EXPECT_FALSE(cut.CutShort());
    EXPECT_FALSE(AnyMappingCutShort());
    // Cut by another process, as a writer would.
    const pid_t cutter = ::fork();
    ASSERT_NE(-1, cutter);
    if (cutter == 0) ::_exit(::truncate("cut", 4096) == 0 ? 0 : 1);
    int status = -1;
    ASSERT_EQ(cutter, ::waitpid(cutter, &status, 0));
    ASSERT_EQ(0, status);
    const volatile char* past = cut.View().data() + Size - 1;
    EXPECT_EQ('\0', *past);
    EXPECT_TRUE(cut.CutShort());
    EXPECT_TRUE(AnyMappingCutShort());
    EXPECT_FALSE(kept.CutShort());
    EXPECT_EQ('k', kept.View()[Size - 1]);
  }
  EXPECT_FALSE(AnyMappingCutShort());
}

// Past the mappings that can be guarded at once, a file is not mapped.
TEST_F(RunTest, MappingsInUseAreBounded) {
  WriteFile("f", std::string(4096, 'f'));
  OpenFile file;
  std::uint64_t size = 0;
  ASSERT_TRUE(OpenRegularFile("f", file, size));
  std::vector<std::unique_ptr<MappedFile>> mappings;
  while (mappings.size() < 100) {
    auto mapped = std::make_unique<MappedFile>();
    if (!mapped->Map(file, size)) break;
    mappings.push_back(std::move(mapped));
  }
  EXPECT_LT(mappings.size(), 100u);
  EXPECT_GT(mappings.size(), 0u);
  mappings.pop_back();
  MappedFile again;
  EXPECT_TRUE(again.Map(file, size));
}

TEST(OsReport, NamesTheFileAndTheReason) {
  const std::string report = OsReport("read", "dir/x.mak", ENOENT);
  EXPECT_NE(std::string::npos, report.find("dir/x.mak")) << report;
  EXPECT_NE(std::string::npos, report.find(std::strerror(ENOENT))) << report;
  EXPECT_EQ(std::string::npos, report.find('\n')) << "one line";
}

// A companion that runs the core's code gives its own name, and the reports
// that the disk and console layers throw from deep inside carry it.
TEST_F(RunTest, ReportsNameTheProgramThatRuns) {
  EXPECT_EQ("prsloom: cannot read dir/x.mak: "s + std::strerror(ENOENT),
            OsReport("read", "dir/x.mak", ENOENT));
  State.ProgramName = "prsloom-md";
  EXPECT_EQ("prsloom-md: cannot read dir/x.mak: "s + std::strerror(ENOENT),
            OsReport("read", "dir/x.mak", ENOENT));
  EXPECT_EQ(0u, StopReport([] { ReadWholeFile("missing.tpl"); }).find("prsloom-md: cannot "));
  ResetRunState();
  EXPECT_EQ("prsloom", State.ProgramName);
}

}  // namespace
}  // namespace prsloom
