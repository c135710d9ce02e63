/*
 * Opens, makes, lists, compares and copies files by descriptor, and checks that no path or link
 * leads out of a held folder. TreeTest lays out a root with links that stay inside, leave, climb
 * back or loop, beside a folder outside, and its tests start from the descriptor of that root.
 * Refusals are told apart by errno: EXDEV for a path that leads out, ELOOP for a link that is
 * refused or never ends. The last two tests need no such tree and use RunTest alone.
 */
#include "base/confined_tree.h"

#include <errno.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "test_support.h"

namespace prsloom {
namespace {

// root/ holds a.txt, sub/b.txt, .hidden/c.txt and links in, out and abs;
// outside/ beside it holds secret.txt.
class TreeTest : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    MakeFolder("root");
    MakeFolder("root/sub");
    MakeFolder("root/.hidden");
    MakeFolder("outside");
    WriteFile("root/a.txt", "a");
    WriteFile("root/sub/b.txt", "b");
    WriteFile("root/.hidden/c.txt", "c");
    WriteFile("outside/secret.txt", "secret");
    ASSERT_EQ(0, symlink("sub", "root/in"));
    ASSERT_EQ(0, symlink("../outside", "root/out"));
    // A link's target counts from the folder that holds the link: from root/sub, "../sub" climbs
    // to root and comes down to root/sub again, so sub/back/back/b.txt is sub/b.txt.
    ASSERT_EQ(0, symlink("../sub", "root/sub/back"));
    ASSERT_EQ(0, symlink("loop", "root/loop"));
    // With a null buffer getcwd allocates the string itself, so it is freed once here_ has its
    // copy.
    char* here = getcwd(nullptr, 0);
    ASSERT_EQ(0, symlink((std::string(here) + "/outside").c_str(), "root/abs"));
    here_ = here;
    free(here);
    root_ = HeldFd(open("root", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_GE(root_.Fd, 0);
  }
  // The absolute path of the working folder, for building absolute paths and the name expected of
  // NameOfFd.
  std::string here_;
  HeldFd root_;
};

struct OpenCase {
  const char* why;
  std::string path;
  bool follow;
  int error;  // 0: opens
};

// Dot segments are judged by where they lead: "sub/../a.txt" opens, "../outside/secret.txt" gives
// EXDEV. Without `follow` a link gives ELOOP even when its target is inside.
const OpenCase OpenCases[] = {
    {"a file", "a.txt", false, 0},
    {"a file in a folder", "sub/b.txt", false, 0},
    {"the root itself", "", false, 0},
    {"dot segments that stay inside", "sub/../a.txt", false, 0},
    {"up and out", "../outside/secret.txt", false, EXDEV},
    {"a link inside, refused", "in/b.txt", false, ELOOP},
    {"a link inside, followed", "in/b.txt", true, 0},
    {"a link out, refused", "out/secret.txt", false, ELOOP},
    {"a link out, followed, still leads out", "out/secret.txt", true, EXDEV},
    {"an absolute link", "abs/secret.txt", true, EXDEV},
    {"a link that climbs and comes back, followed", "sub/back/back/b.txt", true, 0},
    {"a link to itself", "loop", true, ELOOP},
    {"nothing there", "sub/none.txt", false, ENOENT},
};

TEST_F(TreeTest, OpenBeneathKeepsInsideByKernelAndByWalk) {
  // In this loop `open` is the function under test, not the system call; both must give the same
  // result for each case.
  for (auto open : {&OpenBeneath, &OpenBeneathByWalk}) {
    for (const OpenCase& c : OpenCases) {
      SCOPED_TRACE(std::string(c.why) + (open == &OpenBeneath ? " (kernel)" : " (walk)"));
      // Cleared so that a code left by an earlier case cannot pass for this one's.
      errno = 0;
      HeldFd fd(open(root_.Fd, c.path, BeneathHow{O_RDONLY, 0, c.follow}));
      // errno counts only after a failure, as a call that succeeds may leave it set; a valid
      // descriptor therefore stands for 0.
      EXPECT_EQ(c.error, fd.Fd >= 0 ? 0 : errno);
    }
    SCOPED_TRACE(open == &OpenBeneath ? "kernel" : "walk");
    // The file exists and links may be followed, so what fails here is the absolute path itself.
    HeldFd absolute(open(root_.Fd, here_ + "/outside/secret.txt", BeneathHow{O_RDONLY, 0, true}));
    EXPECT_EQ(-1, absolute.Fd);
    // A file made through a link lands nowhere.
    HeldFd made(open(root_.Fd, "in/new.txt", BeneathHow{O_WRONLY | O_CREAT, 0666, false}));
    EXPECT_EQ(-1, made.Fd);
    // "in" leads to root/sub, so a file made through the link would turn up there.
    EXPECT_FALSE(Exists("root/sub/new.txt"));
  }
}

TEST_F(TreeTest, OpenFolderMakingMakesFoldersButNeverThroughALink) {
  HeldFd made(OpenFolderMaking(root_.Fd, "x/y/z"));
  EXPECT_GE(made.Fd, 0);
  EXPECT_TRUE(Exists("root/x/y/z"));
  // "in/q" is refused although it would stay inside. "sub/../../q" goes down one folder and up
  // two, so it ends above root like "../q".
  const std::pair<const char*, int> refused[] = {
      {"in/q", ELOOP}, {"out/q", ELOOP}, {"a.txt/q", ENOTDIR}, {"../q", EXDEV}, {"sub/../../q", EXDEV}};
  for (const auto& [path, error] : refused) {
    SCOPED_TRACE(path);
    errno = 0;
    HeldFd fd(OpenFolderMaking(root_.Fd, path));
    EXPECT_EQ(-1, fd.Fd);
    EXPECT_EQ(error, errno);
  }
  // The places where q would be if a link or the dots had been followed: by "out", by "in", and
  // beside root.
  EXPECT_FALSE(Exists("outside/q") || Exists("root/sub/q") || Exists("q"));
}

TEST_F(TreeTest, ListTreeEntersNoLinkAndNoHiddenFolderUnlessAsked) {
  // Marks links with "@" and folders with "/", and sorts, so that the comparison does not hang on
  // the order of the listing.
  auto paths = [](const TreeListing& listing) {
    std::vector<std::string> found;
    for (const TreeEntry& entry : listing.Entries)
      found.push_back(entry.Path + (entry.Kind == EntryKind::Link     ? "@"
                                    : entry.Kind == EntryKind::Folder ? "/"
                                                                      : ""));
    std::sort(found.begin(), found.end());
    return found;
  };
  // Without the flag .hidden/ is still named, but not its c.txt; a link is an entry with nothing
  // listed below it, so there is no in/b.txt.
  TreeListing listing = ListTree(root_.Fd, "root", false);
  EXPECT_TRUE(listing.Errors.empty());
  EXPECT_EQ((std::vector<std::string>{".hidden/", "a.txt", "abs@", "in@", "loop@", "out@", "sub/",
                                      "sub/b.txt", "sub/back@"}),
            paths(listing));
  EXPECT_EQ((std::vector<std::string>{".hidden/", ".hidden/c.txt", "a.txt", "abs@", "in@", "loop@",
                                      "out@", "sub/", "sub/b.txt", "sub/back@"}),
            paths(ListTree(root_.Fd, "root", true)));
}

TEST_F(TreeTest, FolderHoldsGoesByWhatTheFoldersAre) {
  HeldFd sub(open("root/sub", O_RDONLY | O_DIRECTORY));
  // This open follows the link, so the descriptor is that of root/sub itself; hence NameOfFd below
  // gives root/sub, not root/in.
  HeldFd viaLink(open("root/in", O_RDONLY | O_DIRECTORY));
  HeldFd outside(open("outside", O_RDONLY | O_DIRECTORY));
  EXPECT_TRUE(FolderHolds(root_.Fd, sub.Fd));
  EXPECT_TRUE(FolderHolds(root_.Fd, root_.Fd));
  EXPECT_TRUE(FolderHolds(sub.Fd, viaLink.Fd));
  EXPECT_FALSE(FolderHolds(sub.Fd, root_.Fd));
  EXPECT_FALSE(FolderHolds(root_.Fd, outside.Fd));
  EXPECT_EQ(here_ + "/root/sub", NameOfFd(viaLink.Fd));
}

TEST_F(RunTest, CopiesAndComparisonsGoPieceByPiece) {
  const size_t Piece = 64 * 1024;
  struct SizeCase { const char* why; size_t size; };
  const SizeCase sizes[] = {{"empty", 0}, {"one byte", 1}, {"one piece", Piece},
                            {"a piece and a byte", Piece + 1}, {"several pieces", 3 * Piece + 5}};
  for (const SizeCase& c : sizes) {
    SCOPED_TRACE(c.why);
    std::string bytes(c.size, '\0');
    // i * 7 alone repeats every 256 bytes and would make all pieces alike; i / 251 shifts it. Byte
    // 0 is 0, while byte 65536 is 261 cut to a char, 5, so a repeated or swapped piece shows.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
    WriteFile("from", bytes);
    HeldFd from(open("from", O_RDONLY));
    HeldFd to(open("to", O_RDWR | O_CREAT | O_TRUNC, 0666));
    ASSERT_EQ(0, StreamCopy(from.Fd, to.Fd));
    EXPECT_EQ(bytes, ReadFile("to"));
    bool same = false;
    // `from` serves the copy and up to three comparisons, with no rewind between them here.
    EXPECT_EQ(0, CompareFiles(from.Fd, to.Fd, &same));
    EXPECT_TRUE(same);
    // An empty file has no last byte to change or cut, and back() on an empty string is undefined.
    if (c.size == 0) continue;
    bytes.back() = static_cast<char>(bytes.back() ^ 1);  // the last byte differs
    WriteFile("other", bytes);
    HeldFd other(open("other", O_RDONLY));
    EXPECT_EQ(0, CompareFiles(from.Fd, other.Fd, &same));
    EXPECT_FALSE(same);
    // Equal to `from` up to its end, so only the length tells them apart; for one byte this file
    // is empty.
    WriteFile("shorter", bytes.substr(0, bytes.size() - 1));
    HeldFd shorter(open("shorter", O_RDONLY));
    EXPECT_EQ(0, CompareFiles(from.Fd, shorter.Fd, &same));
    EXPECT_FALSE(same);
  }
}

TEST_F(RunTest, TemporaryFilesHaveShortNamesOfTheirOwn) {
  HeldFd folder(open(".", O_RDONLY | O_DIRECTORY));
  std::string one, two;
  HeldFd first(MakeTemporaryFile(folder.Fd, &one));
  HeldFd second(MakeTemporaryFile(folder.Fd, &two));
  ASSERT_GE(first.Fd, 0);
  ASSERT_GE(second.Fd, 0);
  EXPECT_NE(one, two);
  // rfind from position 0 can match only at the start, so this tests the prefix; its 9 characters
  // leave at most 7 for the rest.
  EXPECT_EQ(0u, one.rfind(".prsloom-", 0));
  EXPECT_LE(one.size(), 16u);
  EXPECT_TRUE(Exists(one) && Exists(two));
}

}  // namespace
}  // namespace prsloom
