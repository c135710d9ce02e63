#include "text/scratch_file.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "test_support.h"
#include "text/disk.h"

namespace prsloom {
namespace {

using namespace std::string_literals;

// The scratch files of these tests go into tmp/ of the test's own folder.
class ScratchFileTest : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    const char* saved = ::getenv("TMPDIR");
    hadTmpdir_ = saved != nullptr;
    if (hadTmpdir_) savedTmpdir_ = saved;
    MakeFolder("tmp");
    ::setenv("TMPDIR", "tmp", 1);
  }
  void TearDown() override {
    if (hadTmpdir_) {
      ::setenv("TMPDIR", savedTmpdir_.c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
    RunTest::TearDown();
  }

  // The names in `folder`, but . and ..
  static std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return {"(cannot list " + folder + ")"};
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    return names;
  }

  // Every byte of `file`, read back through ReadAt.
  static std::string Contents(const ScratchFile& file) {
    std::string bytes(static_cast<std::size_t>(file.Size()), '\0');
    EXPECT_TRUE(file.ReadAt(0, bytes.data(), bytes.size()));
    return bytes;
  }

 private:
  bool hadTmpdir_ = false;
  std::string savedTmpdir_;
};

// A piece of `size` bytes, every one of them different from its neighbours
// and with the bytes that need care among them.
std::string Piece(std::size_t size, char seed) {
  const std::string awkward = "\0\r\n\x1a\xff"s;
  std::string bytes;
  for (std::size_t i = 0; i < size; ++i)
    bytes += i % 7 == 0 ? awkward[i / 7 % awkward.size()] : static_cast<char>(seed + i % 23);
  return bytes;
}

constexpr std::size_t Block = std::size_t{64} << 10;  // what is gathered before a write

// The file has no name from the start, so nothing is left in the folder
// whether the run ends well, ends without its destructors or is killed.
TEST_F(ScratchFileTest, LeavesNothingInTheFolderHoweverTheProcessEnds) {
  enum class End { Destroyed, ExitedAtOnce, Killed };
  for (const End end : {End::Destroyed, End::ExitedAtOnce, End::Killed}) {
    SCOPED_TRACE(static_cast<int>(end));
    const pid_t child = ::fork();
    ASSERT_NE(-1, child);
    if (child == 0) {
      std::shared_ptr<ScratchFile> file = ScratchFile::Make();
      if (file == nullptr || !file->Append(Piece(3 * Block, 'a'))) ::_exit(10);
      if (!Names("tmp").empty()) ::_exit(11);  // a name, even while the file lives
      if (end == End::Killed) ::raise(SIGKILL);
      if (end == End::ExitedAtOnce) ::_exit(0);
      file.reset();
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    if (end == End::Killed) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    EXPECT_EQ(std::vector<std::string>{}, Names("tmp"));
  }
}

TEST_F(ScratchFileTest, ClosesItsDescriptor) {
  const std::size_t before = Names("/proc/self/fd").size();
  {
    std::shared_ptr<ScratchFile> file = ScratchFile::Make();
    ASSERT_NE(nullptr, file);
    EXPECT_EQ(before + 1, Names("/proc/self/fd").size());
  }
  EXPECT_EQ(before, Names("/proc/self/fd").size());
}

// Pieces that stay gathered, fill a block, or go out whole; reads that start
// and end on either side of the line between the file and what is gathered.
TEST_F(ScratchFileTest, GivesBackEveryByteWhereverItLies) {
  std::shared_ptr<ScratchFile> file = ScratchFile::Make();
  ASSERT_NE(nullptr, file);
  std::string want;
  for (const std::string& piece : {Piece(10, 'a'), Piece(Block - 10, 'b'), Piece(Block + 3, 'c'),
                                   Piece(7, 'd'), Piece(1, 'e'), std::string()}) {
    ASSERT_TRUE(file->Append(piece));
    want += piece;
    ASSERT_EQ(want.size(), file->Size());
  }
  EXPECT_EQ(want, Contents(*file));
  const std::size_t end = want.size();
  for (const auto& [offset, size] : std::vector<std::pair<std::size_t, std::size_t>>{
           {0, 0}, {5, 10}, {Block - 1, 2}, {2 * Block, end - 2 * Block}, {end - 9, 9}, {end, 0}}) {
    SCOPED_TRACE(offset);
    std::string got(size, '?');
    ASSERT_TRUE(file->ReadAt(offset, got.data(), size));
    EXPECT_EQ(want.substr(offset, size), got);
  }
  std::string out = "kept:";
  ASSERT_TRUE(file->AppendStartTo(out, end - 8));
  EXPECT_EQ("kept:" + want.substr(0, end - 8), out);
}

// A write the system refuses loses nothing: the bytes stay gathered, are read
// back from there, and go out with the next write that succeeds.
TEST_F(ScratchFileTest, AFailedWriteKeepsEveryByte) {
  std::shared_ptr<ScratchFile> file = ScratchFile::Make();
  ASSERT_NE(nullptr, file);
  const std::string first = Piece(100, 'a'), second = Piece(Block, 'b'),
                    big = Piece(Block * 2, 'c');
  ASSERT_TRUE(file->Append(first));
  FailIoCall(1, ENOSPC);
  errno = 0;
  EXPECT_FALSE(file->Append(second));
  EXPECT_EQ(ENOSPC, errno);
  EXPECT_EQ(first + second, Contents(*file));
  FailIoCall(1, EIO);
  EXPECT_FALSE(file->Append(big)) << "a large piece after gathered bytes is gathered too";
  EXPECT_EQ(first + second + big, Contents(*file));
  ASSERT_TRUE(file->Append("x"));
  EXPECT_EQ(first + second + big + "x", Contents(*file));

  // A read the system refuses says so.
  FailIoCall(1, EIO);
  std::string got(10, '?');
  errno = 0;
  EXPECT_FALSE(file->ReadAt(0, got.data(), got.size()));
  EXPECT_EQ(EIO, errno);
}

TEST_F(ScratchFileTest, NoneWhereTheSystemCannotMakeOne) {
  ::setenv("TMPDIR", "no/such/folder", 1);
  EXPECT_EQ(nullptr, ScratchFile::Make());
  ::setenv("TMPDIR", "tmp", 1);
  FailIoCall(1, EMFILE);
  EXPECT_EQ(nullptr, ScratchFile::Make());
  EXPECT_NE(nullptr, ScratchFile::Make()) << "the seam fails once";
}

}  // namespace
}  // namespace prsloom
