// Inputs kept in memory for the run from their second reading: a file the run
// writes, under any of its names, is read anew; the files of the standard
// streams are never kept.
#include "text/kept_inputs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "pages/template.h"
#include "run/build_script.h"
#include "test_support.h"
#include "text/disk.h"
#include "text/line_reader.h"

namespace prsloom {
namespace {

TEST_F(RunTest, APageWrittenOverAKeptFileUnderAnotherNameIsReadAnew) {
  struct Case {
    const char* why;
    int (*link)(const char* target, const char* name);
  };
  const Case cases[] = {
      {"a hard link", ::link},
      {"a symbolic link", ::symlink},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    WriteFile("t.tpl", "old");
    WriteFile("new.tpl", "new");
    ::unlink("alias.html");
    ASSERT_EQ(0, c.link("t.tpl", "alias.html"));
    WriteFile("all.mak", "~t.tpl>one.html\r\n~new.tpl>alias.html\r\n~t.tpl>two.html\r\n");
    BuildScript("all.mak");
    EXPECT_EQ("old", ReadFile("one.html"));
    EXPECT_EQ("new", ReadFile("two.html"));
  }
}

// Keep() declines a file at its first reading.
void KeepAtSecondReading(const std::string& name, const FileIdentity& identity,
                         std::string_view bytes) {
  Keep(name, identity, bytes);
  Keep(name, identity, bytes);
}

TEST_F(RunTest, KeptFilesAreForgottenByTheFileWritten) {
  const FileIdentity first{1, 10};
  const FileIdentity second{1, 11};
  KeepAtSecondReading("a", first, "A");
  KeepAtSecondReading("./a", first, "A");
  KeepAtSecondReading("b", second, "B");
  ForgetKeptFile(first);
  EXPECT_EQ(nullptr, FindKept("a"));
  EXPECT_EQ(nullptr, FindKept("./a"));
  ASSERT_NE(nullptr, FindKept("b"));
  EXPECT_EQ("B", *FindKept("b"));
  // A file written whose identity is not known may be any of them.
  ForgetKeptFile(FileIdentity{});
  EXPECT_EQ(nullptr, FindKept("b"));
  KeepAtSecondReading("b", FileIdentity{}, "B");
  EXPECT_EQ(nullptr, FindKept("b"));
}

TEST_F(RunTest, TheFileStandardOutputWritesToIsNeverKept) {
  WriteFile("log.tpl", "");
  const int file = ::open("log.tpl", O_WRONLY);
  ASSERT_LE(0, file);
  const int saved = ::dup(1);
  ASSERT_LE(0, saved);
  ASSERT_EQ(1, ::dup2(file, 1));
  ForgetAllKept();
  const FileIdentity identity = DescriptorIdentity(file);
  KeepAtSecondReading("log.tpl", identity, "");
  const bool kept = FindKept("log.tpl") != nullptr;
  ::dup2(saved, 1);
  ::close(saved);
  ::close(file);
  EXPECT_FALSE(kept);
}

TEST_F(RunTest, KeptBytesStayWithinTheirLimit) {
  const std::string large(KeptBytesLimit / 2 + 1, 'x');
  KeepAtSecondReading("one", FileIdentity{1, 1}, large);
  KeepAtSecondReading("two", FileIdentity{1, 2}, large);
  EXPECT_NE(nullptr, FindKept("one"));
  EXPECT_EQ(nullptr, FindKept("two"));
  ForgetKept("one");
  Keep("two", FileIdentity{1, 2}, large);
  EXPECT_NE(nullptr, FindKept("two"));
}

// A file read once (the variables of one post) is only noted; the second
// reading keeps it, whichever reader it is.
TEST_F(RunTest, AFileIsKeptFromItsSecondReading) {
  struct Case {
    const char* why;
    void (*read)(const std::string& name);
  };
  const Case cases[] = {
      {"a template", [](const std::string& name) { ProcessTemplate(name); }},
      {"a file read line by line",
       [](const std::string& name) {
         LineReader reader;
         ASSERT_TRUE(OpenLineReaderIfFile(name, reader));
         while (!AtEnd(reader)) ReadLine(reader);
         CloseLineReader(reader);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    WriteFile("f.txt", "a\r\nb\r\n");
    ForgetAllKept();
    c.read("f.txt");
    EXPECT_EQ(nullptr, FindKept("f.txt"));
    c.read("f.txt");
    ASSERT_NE(nullptr, FindKept("f.txt"));
    EXPECT_EQ("a\r\nb\r\n", *FindKept("f.txt"));
  }
}

// Which files are kept depends on the names and the order of the readings,
// never on the numbers the system gave the files: a copy of a tree gets other
// numbers, and a run of it must read the same files from the disk, in the
// same calls. Two files read in turn are both kept at their second reading,
// whatever their identities.
TEST_F(RunTest, WhatIsKeptDoesNotDependOnTheNumbersOfTheFiles) {
  const FileIdentity page{1, 1};
  for (std::uint64_t inode = 2; inode < 20000; ++inode) {
    const FileIdentity footer{1, inode};
    ForgetAllKept();
    Keep("page.tpl", page, "P");
    Keep("footer.tpl", footer, "F");
    Keep("page.tpl", page, "P");
    Keep("footer.tpl", footer, "F");
    if (FindKept("page.tpl") == nullptr || FindKept("footer.tpl") == nullptr) {
      ADD_FAILURE() << "not both kept when the second file is number " << inode;
      break;
    }
  }
}

// What a template reads is its bytes at that moment, whether the page
// written over it came before its second reading or after.
TEST_F(RunTest, APageWrittenOverATemplateBetweenItsReadingsIsRead) {
  WriteFile("t.tpl", "old");
  WriteFile("new.tpl", "new");
  WriteFile("newer.tpl", "newer");
  WriteFile("all.mak",
            "~t.tpl>1.html\r\n~new.tpl>t.tpl\r\n~t.tpl>2.html\r\n~t.tpl>3.html\r\n"
            "~newer.tpl>t.tpl\r\n~t.tpl>4.html\r\n");
  BuildScript("all.mak");
  EXPECT_EQ("old", ReadFile("1.html"));
  EXPECT_EQ("new", ReadFile("2.html"));
  EXPECT_EQ("new", ReadFile("3.html"));
  EXPECT_EQ("newer", ReadFile("4.html"));
}

}  // namespace
}  // namespace prsloom
