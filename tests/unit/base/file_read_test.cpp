/*
 * Reads files and folders by name or beneath a held folder, and checks the bytes, names and kinds
 * that come back as well as the failures. The reads give a Result, whose Value is empty in the
 * failing cases here and whose Failure carries the errno, the name and the message. FileHolds has
 * no failure to report: what it cannot read is just not a match.
 */
#include "base/file_read.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "base/confined_tree.h"
#include "base/folder_list.h"
#include "test_support.h"

namespace prsloom {

namespace {

using namespace std::string_literals;

TEST_F(RunTest, ReadFileBytesKeepsEveryByteAndNamesAFailure) {
  // The s suffix keeps the bytes from the NUL on; a plain literal would end the string there.
  const std::string bytes = "one\r\ntwo\n\0\x1A\xFF"s;
  WriteFile("a.md", bytes);
  EXPECT_EQ(bytes, ReadFileBytes("a.md").Value);
  EXPECT_EQ("one\r\n", ReadFileStart("a.md", 5).Value);
  // A limit past the end, 1000 for 12 bytes, gives the whole file.
  EXPECT_EQ(bytes, ReadFileStart("a.md", 1000).Value);

  MakeFolder("posts");
  struct FailCase {
    const char* why;
    std::string name, message;
  };
  // A folder can be opened but not read, hence the other wording. a.md exists, so a name cut at
  // its NUL would open it instead of failing.
  const FailCase cases[] = {
      {"missing", "b.md", "cannot open b.md: No such file or directory"},
      {"a folder", "posts", "cannot read posts: Is a directory"},
      {"a NUL names no file", "a.md\0x"s, "cannot open a.md<0x00>x: No such file or directory"},
      {"an ESC is shown", "b\x1B.md", "cannot open b<0x1B>.md: No such file or directory"},
  };
  for (const FailCase& c : cases) {
    SCOPED_TRACE(c.why);
    const Result<std::string> read = ReadFileBytes(c.name);
    ASSERT_FALSE(read.Ok());
    EXPECT_EQ(c.message, read.Failure.Message());
    EXPECT_EQ("", read.Value);
  }
}

TEST_F(RunTest, ReadFileBeneathGoesThroughNoLink) {
  MakeFolder("site");
  MakeFolder("site/posts");
  WriteFile("site/posts/a.md", "one\r\ntwo\r\n");
  WriteFile("secret.txt", "secret");
  // Both links have targets that exist, so the ELOOP expected below comes from refusing the link,
  // not from a missing file.
  ASSERT_EQ(0, ::symlink("../secret.txt", "site/leak.txt"));
  ASSERT_EQ(0, ::symlink("posts", "site/linked"));
  HeldFd site(::open("site", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  EXPECT_EQ("one\r\ntwo\r\n", ReadFileBeneath(site.Fd, "posts/a.md").Value);
  EXPECT_EQ("one\r\n", ReadFileBeneath(site.Fd, "posts/a.md", 5).Value);
  struct RefusedCase {
    const char* why;
    const char* path;
    int error;
  };
  const RefusedCase cases[] = {
      {"a link in its place", "leak.txt", ELOOP},
      {"a link on the way", "linked/a.md", ELOOP},
      {"above the folder", "../secret.txt", EXDEV},
      {"missing", "posts/b.md", ENOENT},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.why);
    const Result<std::string> read = ReadFileBeneath(site.Fd, c.path);
    EXPECT_EQ(c.error, read.Failure.Error) << read.Failure.Message();
    EXPECT_EQ(c.path, read.Failure.Name);
    EXPECT_EQ("", read.Value);
  }
}

struct HoldsCase {
  const char* why;
  std::string name, bytes;
  bool want;
};

TEST_F(RunTest, FileHoldsOnlyItsOwnBytesAndNeverFails) {
  WriteFile("a.lst", "one\r\n\0\x1A\xFF"s);
  MakeFolder("posts");
  ASSERT_EQ(0, ::symlink("a.lst", "link.lst"));
  // The missing file and the folder are compared with no bytes, so a failed read taken as empty
  // would wrongly match. The name with a NUL is compared with the bytes of a.lst, so cutting the
  // name would show too.
  const HoldsCase cases[] = {
      {"the same bytes", "a.lst", "one\r\n\0\x1A\xFF"s, true},
      {"through a link", "link.lst", "one\r\n\0\x1A\xFF"s, true},
      {"one byte differs", "a.lst", "one\r\n\0\x1A\xFE"s, false},
      {"shorter", "a.lst", "one\r\n", false},
      {"longer", "a.lst", "one\r\n\0\x1A\xFF!"s, false},
      {"no such file", "b.lst", "", false},
      {"a folder", "posts", "", false},
      {"a name with a NUL", "a.lst\0x"s, "one\r\n\0\x1A\xFF"s, false},
  };
  for (const HoldsCase& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.want, FileHolds(c.name, c.bytes));
  }
}

TEST_F(RunTest, FolderEntriesAreInByteOrderWithTheirKinds) {
  MakeFolder("d");
  MakeFolder("d/sub");
  // Byte order puts "B" (42) before "a" (61), and the name that starts with C3 after all the ASCII
  // ones.
  for (const char* name : {"b.md", "B.md", "a.md", "\xC3\xA9.md"}) WriteFile(std::string("d/") + name, "");
  ASSERT_EQ(0, ::symlink("sub", "d/to-sub"));
  ASSERT_EQ(0, ::symlink("nowhere", "d/dangling"));
  EXPECT_EQ((std::vector<std::string>{"B.md", "a.md", "b.md", "dangling", "sub", "to-sub",
                                      "\xC3\xA9.md"}),
            FolderEntries("d").Value);
  std::string kinds;
  const Status visited = VisitFolderEntries("d", [&](const std::string& entry, PathKind kind) {
    // The kind's number picks its letter: 0 M, 1 F, 2 D, so the order of PathKind matters. A link
    // has the kind of its target: to-sub gives D, dangling gives M.
    kinds += entry + "=" + "MFDO"[static_cast<int>(kind)] + " ";
  });
  EXPECT_TRUE(visited.Ok());
  EXPECT_EQ("B.md=F a.md=F b.md=F dangling=M sub=D to-sub=D \xC3\xA9.md=F ", kinds);
  EXPECT_TRUE(IsSymbolicLink("d/to-sub"));
  // The link itself is looked at, so one without a target still counts; a name that does not exist
  // is simply false.
  EXPECT_TRUE(IsSymbolicLink("d/dangling"));
  EXPECT_FALSE(IsSymbolicLink("d/sub"));
  EXPECT_FALSE(IsSymbolicLink("d/nothing"));
  const Result<std::vector<std::string>> missing = FolderEntries("nowhere");
  EXPECT_EQ("cannot open the folder nowhere: No such file or directory", missing.Failure.Message());
}

}  // namespace

}  // namespace prsloom
