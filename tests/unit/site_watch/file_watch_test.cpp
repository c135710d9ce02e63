#include "site_watch/file_watch.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "test_support.h"

namespace prsloom {
namespace {

using std::chrono::milliseconds;

// Waits on `watch` while `change` runs on another thread after a moment.
template <typename Change>
WaitResult WaitWhile(const WatchSet& watch, Change change) {
  std::thread changer([&] {
    std::this_thread::sleep_for(milliseconds(50));
    change();
  });
  WaitResult result = WaitForChange(watch, -1, 20, 1000);
  changer.join();
  return result;
}

class WatchTest : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    MakeFolder("sub dir");
    MakeFolder("posts");
    WriteFile("top.mak", "a");
    WriteFile("sub dir/page.tpl", "b");
    WriteFile("sub dir/notes.txt", "c");
    WriteFile("posts/one.md", "d");
    AddWatchedFile(&watch_, "top.mak");
    AddWatchedFile(&watch_, "sub dir/page.tpl");
    AddWatchedFile(&watch_, "missing/x.tpl");  // its folder is not there: left out
    AddWatchedFileAndSiblings(&watch_, "posts/one.md");
  }
  WatchSet watch_;
};

TEST_F(WatchTest, TheSetNamesFilesByFolder) {
  EXPECT_EQ(3u, watch_.Files.size());
  EXPECT_EQ((std::set<std::string>{"./", "sub dir/", "posts/"}), watch_.Folders);
  EXPECT_EQ("sub dir/page.tpl", watch_.Files.at("sub dir/page.tpl"));
  EXPECT_EQ("top.mak", watch_.Files.at("./top.mak"));
}

TEST_F(WatchTest, AWatchedFileChangesAndAnUnwatchedOneDoesNot) {
  WaitResult result = WaitWhile(watch_, [&] {
    WriteFile("sub dir/notes.txt", "changed");
    WriteFile("sub dir/page.tpl", "changed");
  });
  EXPECT_EQ("", result.Error);
  EXPECT_EQ("sub dir/page.tpl", result.Changed);
}

TEST_F(WatchTest, AFileReplacedByRenameIsSeen) {
  WaitResult result = WaitWhile(watch_, [&] {
    WriteFile("top.mak.new", "new");
    rename("top.mak.new", "top.mak");
  });
  EXPECT_EQ("top.mak", result.Changed);
}

TEST_F(WatchTest, ANewPostBesideAWatchedOneIsSeen) {
  WaitResult result = WaitWhile(watch_, [&] {
    WriteFile("posts/draft.txt", "not a post");
    WriteFile("posts/two.md", "new");
  });
  EXPECT_EQ("posts/two.md", result.Changed);
}

TEST_F(WatchTest, ChangedSinceNamesAFileWrittenDuringTheRun) {
  const timespec before = NextFileClockTick();  // the files of SetUp are older
  EXPECT_EQ("", ChangedSince(watch_, before));
  std::this_thread::sleep_for(milliseconds(20));
  WriteFile("sub dir/page.tpl", "during");
  EXPECT_EQ("sub dir/page.tpl", ChangedSince(watch_, before));
}

// A file new to a folder whose new files count, made after the build's stamp
// and before the folders are watched, raises no event: the look for changes
// made during the build must find it, whether written there or moved in
// (with an old modification time), while one that was there before, or of
// another ending, starts no build.
TEST_F(WatchTest, ChangedSinceNamesANewFileOfAFolderWhoseNewFilesCount) {
  MakeFolder("static");
  WriteFile("static/old.css", "there before");
  WriteFile("posts/old-draft.md", "there before, not an input");
  WriteFile("elsewhere.md", "old");
  AddWatchedFolder(&watch_, "static");
  const timespec before = NextFileClockTick();
  EXPECT_EQ("", ChangedSince(watch_, before));
  struct Case {
    const char* made;
    const char* changed;  // what ChangedSince names then
  } cases[] = {
      {"posts/notes.txt", ""},             // not a post
      {"sub dir/new.tpl", ""},             // its folder counts only the files named
      {"posts/two.md", "posts/two.md"},    // a new post
      {"static/app.js", "static/app.js"},  // any new static file
  };
  for (const Case& each : cases) {
    WriteFile(each.made, "new");
    EXPECT_EQ(each.changed, ChangedSince(watch_, before)) << each.made;
    ASSERT_EQ(0, unlink(each.made));
  }
  // A file that counts from another stamp (prsloom-md's variable file,
  // which prsloom reads) is none of the folder's new files.
  WatchSet read;
  AddWatchedFile(&read, "static/page.var");
  WriteFile("static/page.var", "made by the build");
  EXPECT_EQ("", ChangedSince(watch_, before, read));
  EXPECT_EQ("static/page.var", ChangedSince(watch_, before));
  ASSERT_EQ(0, unlink("static/page.var"));
  ASSERT_EQ(0, rename("elsewhere.md", "posts/moved.md"));
  EXPECT_EQ("posts/moved.md", ChangedSince(watch_, before));
  ASSERT_EQ(0, rename("posts/moved.md", "elsewhere.md"));
  MakeFolder("static/new");
  EXPECT_EQ("static/new", ChangedSince(watch_, before));
}

// The file clock moves in ticks: a file written right after a stamp of a
// finer clock can carry a time before it, and such a save was lost. Every
// write made right after a build's stamp counts, however soon it comes; and a
// file written before the next tick's stamp does not.
TEST_F(WatchTest, EveryWriteRightAfterTheStampIsSeen) {
  WatchSet one;
  AddWatchedFile(&one, "top.mak");
  for (int i = 0; i < 2000; ++i) {
    const timespec stamp = FileClockNow();
    WriteFile("top.mak", std::to_string(i));
    ASSERT_EQ("top.mak", ChangedSince(one, stamp)) << "write " << i;
  }
  for (int i = 0; i < 20; ++i) {
    WriteFile("top.mak", "before");
    const timespec stamp = NextFileClockTick();
    ASSERT_EQ("", ChangedSince(one, stamp)) << "write " << i;
  }
}

// A save that lands after the look for changes made during the build but
// before the folders were watched used to be seen by neither. The look now
// comes once the folders are watched: a file written while it runs, after it
// looked at that file, still ends the wait.
TEST_F(WatchTest, ASaveWhileTheBuildIsLookedAtIsSeen) {
  int stop[2];
  ASSERT_EQ(0, pipe(stop));
  // The bound of the test: without the change seen, the stop ends the wait after 10 s.
  std::mutex mutex;
  std::condition_variable doneChanged;
  bool done = false;
  std::thread stopper([&] {
    std::unique_lock<std::mutex> lock(mutex);
    if (!doneChanged.wait_for(lock, milliseconds(10000), [&] { return done; })) {
      EXPECT_EQ(1, write(stop[1], "x", 1));
    }
  });
  const WaitResult result = WaitForChange(watch_, stop[0], 20, 1000, [&] {
    WriteFile("sub dir/page.tpl", "saved just after it was looked at");
    return std::string();
  });
  EXPECT_EQ("sub dir/page.tpl", result.Changed);
  // Found before the wait, a change ends it at once.
  EXPECT_EQ("top.mak", WaitForChange(watch_, stop[0], 20, 1000, [] {
                         return std::string("top.mak");
                       }).Changed);
  {
    std::lock_guard<std::mutex> lock(mutex);
    done = true;
  }
  doneChanged.notify_one();
  stopper.join();
  close(stop[0]);
  close(stop[1]);
}

TEST_F(WatchTest, TheStopEndsTheWait) {
  int stop[2];
  ASSERT_EQ(0, pipe(stop));
  std::thread stopper([&] {
    std::this_thread::sleep_for(milliseconds(30));
    ASSERT_EQ(1, write(stop[1], "x", 1));
  });
  WaitResult result = WaitForChange(watch_, stop[0], 20, 1000);
  stopper.join();
  EXPECT_EQ("", result.Changed);
  EXPECT_EQ("", result.Error);
  close(stop[0]);
  close(stop[1]);
}

}  // namespace
}  // namespace prsloom
