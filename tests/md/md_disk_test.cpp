/*
 * Writes, lists and compares real files through ReplaceFile, FolderEntries and FileHolds, under
 * names relative to the working folder. The tests look at what is left on disk as well as at
 * return values: contents, modification times and full folder listings.
 */
#include "md/md_disk.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "../unit/test_support.h"
#include "text/fatal_stop.h"

namespace prsloom {

namespace {

// Gives -1 when stat fails. Otherwise the seconds are scaled up and the nanoseconds added: 1000000
// s becomes 10^15.
long long ModifiedNanoseconds(const std::string& name) {
  struct stat info;
  if (::stat(name.c_str(), &info) != 0) return -1;
  return info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec;
}

TEST_F(RunTest, ReplaceFileLeavesAnUnchangedFileAlone) {
  EXPECT_TRUE(ReplaceFile("a.var", "one\r\n"));
  // The stamp is set far back, so that a rewrite shows even where two writes in quick succession
  // would get the same time.
  struct timespec old[2] = {{1000000, 0}, {1000000, 0}};
  ASSERT_EQ(0, ::utimensat(AT_FDCWD, "a.var", old, 0));
  const long long before = ModifiedNanoseconds("a.var");
  EXPECT_FALSE(ReplaceFile("a.var", "one\r\n"));
  EXPECT_EQ(before, ModifiedNanoseconds("a.var"));
  EXPECT_TRUE(ReplaceFile("a.var", "two\r\n"));
  EXPECT_EQ("two\r\n", ReadFile("a.var"));
  EXPECT_NE(before, ModifiedNanoseconds("a.var"));
}

TEST_F(RunTest, ReplaceFileLeavesNoTemporaryFileBehind) {
  MakeFolder("posts");
  EXPECT_TRUE(ReplaceFile("posts/a.var", "x"));
  EXPECT_EQ((std::vector<std::string>{"a.var"}), FolderEntries("posts"));
  // A folder in the way: the rename fails, the old name is untouched and the
  // temporary file is gone.
  MakeFolder("posts/b.var");
  EXPECT_THROW(ReplaceFile("posts/b.var", "x"), FatalStop);
  // The listing is compared whole, so a leftover under another name would show up.
  EXPECT_EQ((std::vector<std::string>{"a.var", "b.var"}), FolderEntries("posts"));
}

TEST_F(RunTest, ReplaceFileInAMissingFolderNamesIt) {
  try {
    ReplaceFile("nowhere/a.var", "x");
    ADD_FAILURE() << "no stop";
  } catch (const FatalStop& stop) {
    EXPECT_EQ(0u,
              stop.report.find("prsloom-md: cannot create a temporary file for nowhere/a.var: "))
        << stop.report;
  }
}

// The bytes run 0x42, 0x61, 0x62, 0xC3. Compared as signed chars, the last name would come first.
TEST_F(RunTest, FolderEntriesAreInByteOrder) {
  MakeFolder("d");
  for (const char* name : {"b.md", "B.md", "a.md", "\xC3\xA9.md"})
    WriteFile(std::string("d/") + name, "");
  EXPECT_EQ((std::vector<std::string>{"B.md", "a.md", "b.md", "\xC3\xA9.md"}), FolderEntries("d"));
}

struct HoldsCase {
  const char* why;
  std::string name, bytes;
  bool want;
};

TEST_F(RunTest, FileHoldsOnlyItsOwnBytesAndNeverStops) {
  // The length 8 is given because the literal holds a NUL, where a plain C string would end after
  // five bytes.
  WriteFile("a.lst", std::string("one\r\n\0\x1A\xFF", 8));
  MakeFolder("posts");
  ASSERT_EQ(0, ::symlink("a.lst", "link.lst"));
  const HoldsCase cases[] = {
      {"the same bytes", "a.lst", std::string("one\r\n\0\x1A\xFF", 8), true},
      {"through a link", "link.lst", std::string("one\r\n\0\x1A\xFF", 8), true},
      {"one byte differs", "a.lst", std::string("one\r\n\0\x1A\xFE", 8), false},
      {"shorter", "a.lst", "one\r\n", false},
      {"longer", "a.lst", std::string("one\r\n\0\x1A\xFF!", 9), false},
      {"no such file", "b.lst", "", false},
      {"a folder", "posts", "", false},
      {"a name with a NUL", std::string("a.lst\0x", 7), std::string("one\r\n\0\x1A\xFF", 8), false},
  };
  // A missing file must differ from an empty one, and the name with a NUL must not be cut to
  // "a.lst", which exists and holds these very bytes.
  for (const HoldsCase& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.want, FileHolds(c.name, c.bytes));
  }
}

}  // namespace

}  // namespace prsloom
