/*
 * Runs whole-file writing against real files: replacement by name, writing beneath a folder held
 * open, and pending files that wait for a commit. Tests set up files, links and folders under
 * relative names, call an operation, then look at contents, errors, times and folder listings.
 * Listings are compared whole, so a temporary file left behind shows as an extra name, and the
 * folders must hold nothing else at the start.
 */
#include "base/file_write.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/confined_tree.h"
#include "base/folder_list.h"
#include "test_support.h"

namespace prsloom {

namespace {

// Gives the whole time in nanoseconds, so two writes within one second still differ where the file
// system keeps fractions; 1000000 s becomes 1000000000000000. A file that cannot be looked up
// gives -1, and two such results compare equal.
long long ModifiedNanoseconds(const std::string& name) {
  struct stat info;
  if (::stat(name.c_str(), &info) != 0) return -1;
  return info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec;
}

std::vector<std::string> Entries(const std::string& folder) {
  Result<std::vector<std::string>> names = FolderEntries(folder);
  EXPECT_TRUE(names.Ok()) << names.Failure.Message();
  return names.Value;
}

// Files may grow to `limit` bytes while it lives; a write past it fails
// with EFBIG rather than ending the test with SIGXFSZ.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t limit) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    // Ignored before the limit drops: with the default action a write past the limit would end the
    // whole test process.
    oldAction_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit lower = old_;
    // Lowers only the soft limit; the hard one stays, so an unprivileged process may raise the
    // soft one again in the destructor.
    lower.rlim_cur = limit;
    ::setrlimit(RLIMIT_FSIZE, &lower);
  }
  // Raises the limit before the signal's old action returns, the reverse of the constructor, so
  // that the lowered limit does not meet the default action. It also runs when a failed ASSERT
  // leaves the scope.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, oldAction_);
  }

 private:
  rlimit old_;
  void (*oldAction_)(int);
};

TEST_F(RunTest, ReplaceFileLeavesAnUnchangedFileAlone) {
  EXPECT_TRUE(ReplaceFile("a.var", "one\r\n").Value);
  // A time far in the past, so that a rewrite moves it however coarse the file system's clock is.
  struct timespec old[2] = {{1000000, 0}, {1000000, 0}};
  ASSERT_EQ(0, ::utimensat(AT_FDCWD, "a.var", old, 0));
  const long long before = ModifiedNanoseconds("a.var");
  // Ok with a Value of false means success with nothing written; Value is true for a new file and
  // for changed bytes.
  const Result<bool> again = ReplaceFile("a.var", "one\r\n");
  EXPECT_TRUE(again.Ok());
  EXPECT_FALSE(again.Value);
  EXPECT_EQ(before, ModifiedNanoseconds("a.var"));
  EXPECT_TRUE(ReplaceFile("a.var", "two\r\n").Value);
  EXPECT_EQ("two\r\n", ReadFile("a.var"));
  EXPECT_NE(before, ModifiedNanoseconds("a.var"));
}

TEST_F(RunTest, ReplaceFileLeavesNoTemporaryFileBehind) {
  MakeFolder("posts");
  EXPECT_TRUE(ReplaceFile("posts/a.var", "x").Ok());
  EXPECT_EQ((std::vector<std::string>{"a.var"}), Entries("posts"));
  // A folder in the way: the rename fails, the old name is untouched and the
  // temporary file is gone.
  MakeFolder("posts/b.var");
  const Result<bool> refused = ReplaceFile("posts/b.var", "x");
  EXPECT_FALSE(refused.Ok());
  EXPECT_EQ("replace", refused.Failure.Action);
  EXPECT_EQ((std::vector<std::string>{"a.var", "b.var"}), Entries("posts"));
}

TEST_F(RunTest, AFailureNamesTheFileAndTheReason) {
  const Result<bool> refused = ReplaceFile("nowhere/a.var", "x");
  ASSERT_FALSE(refused.Ok());
  EXPECT_EQ(0u, refused.Failure.Message().find("cannot create a temporary file for nowhere/a.var: "))
      << refused.Failure.Message();
  EXPECT_EQ("nowhere/a.var: No such file or directory", refused.Failure.NameAndReason());
  // A control byte in the name stays on the message's one line.
  WriteFile("a.var\r", "");
  EXPECT_EQ("cannot make the folder a.var<0x0D>/b: Not a directory",
            MakeFolders("a.var\r/b").Message());
  EXPECT_TRUE(RemoveFile("gone\x1B.var").Ok()) << "a file that is not there is removed already";
}

// A write that fails half-way, here at a file size limit, leaves the old file
// whole and no temporary file beside it, by name and beneath a held folder.
TEST_F(RunTest, AWriteThatFailsLeavesTheOldFile) {
  MakeFolder("out");
  WriteFile("out/page.html", "old");
  // 65536 bytes against a limit of 4096: the limit is met in the middle of the text, not at its
  // first byte.
  const std::string big(64 * 1024, 'x');
  {
    FileSizeLimit limit(4096);
    const Result<bool> byName = ReplaceFile("out/page.html", big);
    ASSERT_FALSE(byName.Ok());
    EXPECT_EQ("write", byName.Failure.Action);
    EXPECT_EQ(EFBIG, byName.Failure.Error);
    HeldFd out(::open("out", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // The status names the file as given, relative to the held folder, not as out/page.html.
    const Status beneath = WriteFileBeneath(out.Fd, "page.html", big);
    ASSERT_FALSE(beneath.Ok());
    EXPECT_EQ("page.html", beneath.Name);
    EXPECT_EQ(EFBIG, beneath.Error);
    Result<PendingFile> started = StartFile("out/page.html");
    ASSERT_TRUE(started.Ok());
    EXPECT_FALSE(started.Value.Append(big).Ok());
  }  // the pending file goes uncommitted
  EXPECT_EQ("old", ReadFile("out/page.html"));
  // Listed only after the block has ended, as the uncommitted file takes its temporary one away
  // when it is destroyed.
  EXPECT_EQ((std::vector<std::string>{"page.html"}), Entries("out"));
}

TEST_F(RunTest, WriteFileBeneathMakesFoldersAndRefusesLinks) {
  MakeFolder("out");
  MakeFolder("elsewhere");
  // A link's target is resolved from the folder that holds the link, so this one leads from out to
  // its sibling elsewhere.
  ASSERT_EQ(0, ::symlink("../elsewhere", "out/linked"));
  WriteFile("elsewhere/target.html", "theirs");
  ASSERT_EQ(0, ::symlink("../elsewhere/target.html", "out/page.html"));
  MakeFolder("out/taken");
  HeldFd out(::open("out", O_RDONLY | O_DIRECTORY | O_CLOEXEC));

  EXPECT_TRUE(WriteFileBeneath(out.Fd, "a/b/c.html", "new\r\n").Ok());
  EXPECT_EQ("new\r\n", ReadFile("out/a/b/c.html"));

  const Status throughLink = WriteFileBeneath(out.Fd, "linked/x.html", "x");
  EXPECT_EQ(ELOOP, throughLink.Error) << throughLink.Message();
  EXPECT_FALSE(Exists("elsewhere/x.html"));

  const Status above = WriteFileBeneath(out.Fd, "../x.html", "x");
  EXPECT_FALSE(above.Ok());
  EXPECT_FALSE(Exists("x.html"));

  // A link in the file's own place is replaced itself, never written through.
  EXPECT_TRUE(WriteFileBeneath(out.Fd, "page.html", "ours").Ok());
  EXPECT_EQ("theirs", ReadFile("elsewhere/target.html"));
  EXPECT_EQ("ours", ReadFile("out/page.html"));

  // Even an empty folder is refused, and the listing below shows that it is still there.
  const Status folder = WriteFileBeneath(out.Fd, "taken", "x");
  EXPECT_EQ("taken: a folder is in the way", folder.NameAndReason());
  EXPECT_EQ((std::vector<std::string>{"a", "linked", "page.html", "taken"}), Entries("out"));
}

TEST_F(RunTest, CreateFileBeneathNeverWritesOverAnything) {
  MakeFolder("site");
  MakeFolder("elsewhere");
  WriteFile("site/taken.md", "mine");
  // An open that follows this link would create elsewhere/new.md, which the empty listing at the
  // end rules out.
  ASSERT_EQ(0, ::symlink("../elsewhere/new.md", "site/dangling.md"));
  ASSERT_EQ(0, ::symlink("../elsewhere", "site/linked"));
  HeldFd site(::open("site", O_RDONLY | O_DIRECTORY | O_CLOEXEC));

  EXPECT_TRUE(CreateFileBeneath(site.Fd, "posts/a.md", "a\r\n").Ok());
  EXPECT_EQ("a\r\n", ReadFile("site/posts/a.md"));
  struct RefusedCase {
    const char* why;
    const char* path;
    int error;
  };
  const RefusedCase cases[] = {
      {"a file there", "taken.md", EEXIST},
      {"a link there, even one that leads nowhere", "dangling.md", EEXIST},
      {"a link on the way", "linked/b.md", ELOOP},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.why);
    const Status refused = CreateFileBeneath(site.Fd, c.path, "x");
    EXPECT_EQ(c.error, refused.Error) << refused.Message();
    EXPECT_EQ(c.path, refused.Name);
  }
  EXPECT_EQ("mine", ReadFile("site/taken.md"));
  EXPECT_EQ((std::vector<std::string>{}), Entries("elsewhere"));
}

TEST_F(RunTest, PendingFilesArePutInPlaceOnlyByCommit) {
  Result<PendingFile> first = PrepareFile("a.var", "1");
  Result<PendingFile> second = StartFile("b.var");
  ASSERT_TRUE(first.Ok() && second.Ok());
  ASSERT_TRUE(second.Value.Append("xx-yy").Ok());
  // Offset 2 counts from 0 and the byte is overwritten in place: the - of xx-yy becomes +, and the
  // length stays 5.
  ASSERT_TRUE(second.Value.WriteAt(2, "+").Ok());
  std::string back;
  ASSERT_TRUE(second.Value.ReadBack([&](std::string_view block) { back += block; }).Ok());
  EXPECT_EQ("xx+yy", back);
  EXPECT_FALSE(Exists("a.var"));
  EXPECT_FALSE(Exists("b.var"));
  EXPECT_TRUE(second.Value.Commit().Value);
  EXPECT_EQ("xx+yy", ReadFile("b.var"));
  { PendingFile dropped = std::move(first.Value); }
  EXPECT_EQ((std::vector<std::string>{"b.var"}), Entries("."));
}

TEST_F(RunTest, APendingFileGoesIntoTheFolderItStartedIn) {
  // The folder is swapped for a link to another one between the start and
  // the commit: the file still lands in the folder it was written in, and
  // nothing reaches the other one, whether it was held with a name or not.
  for (const bool large : {false, true}) {
    SCOPED_TRACE(large ? "started" : "prepared");
    MakeFolder("out");
    MakeFolder("outside");
    Result<PendingFile> pending = large ? StartFile("out/a.html") : PrepareFile("out/a.html", "x");
    ASSERT_TRUE(pending.Ok());
    if (large) {
      ASSERT_TRUE(pending.Value.Append("x").Ok());
    }
    // A commit that looked up out/a.html anew would now go through the link into outside.
    ASSERT_EQ(0, ::rename("out", "held"));
    ASSERT_EQ(0, ::symlink("outside", "out"));
    EXPECT_TRUE(pending.Value.Commit().Ok());
    EXPECT_EQ("x", ReadFile("held/a.html"));
    EXPECT_EQ(std::vector<std::string>{}, Entries("outside"));
    // Removes the link, not its target, and frees the names for the second round. rmdir fails on a
    // folder with anything in it, so it also proves that no temporary file stayed in held.
    ASSERT_EQ(0, ::unlink("out"));
    ASSERT_EQ(0, ::unlink("held/a.html"));
    ASSERT_EQ(0, ::rmdir("held"));
    ASSERT_EQ(0, ::rmdir("outside"));
  }
}

}  // namespace

}  // namespace prsloom
