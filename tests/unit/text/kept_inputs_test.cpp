// Inputs kept in memory for the run: a file the run writes, under any of its
// names, is read anew; the files of the standard streams are never kept.
#include "text/kept_inputs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "run/build_script.h"
#include "test_support.h"
#include "text/disk.h"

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

TEST_F(RunTest, KeptFilesAreForgottenByTheFileWritten) {
  const FileIdentity first{1, 10};
  const FileIdentity second{1, 11};
  Keep("a", first, "A");
  Keep("./a", first, "A");
  Keep("b", second, "B");
  ForgetKeptFile(first);
  EXPECT_EQ(nullptr, FindKept("a"));
  EXPECT_EQ(nullptr, FindKept("./a"));
  ASSERT_NE(nullptr, FindKept("b"));
  EXPECT_EQ("B", *FindKept("b"));
  // A file written whose identity is not known may be any of them.
  ForgetKeptFile(FileIdentity{});
  EXPECT_EQ(nullptr, FindKept("b"));
  Keep("b", FileIdentity{}, "B");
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
  Keep("log.tpl", identity, "");
  const bool kept = FindKept("log.tpl") != nullptr;
  ::dup2(saved, 1);
  ::close(saved);
  ::close(file);
  EXPECT_FALSE(kept);
}

TEST_F(RunTest, KeptBytesStayWithinTheirLimit) {
  const std::string large(KeptBytesLimit / 2 + 1, 'x');
  Keep("one", FileIdentity{1, 1}, large);
  Keep("two", FileIdentity{1, 2}, large);
  EXPECT_NE(nullptr, FindKept("one"));
  EXPECT_EQ(nullptr, FindKept("two"));
  ForgetKept("one");
  Keep("two", FileIdentity{1, 2}, large);
  EXPECT_NE(nullptr, FindKept("two"));
}

}  // namespace
}  // namespace prsloom
