// prsloom-md on many threads, run as a child in fresh folders: a run writes
// and reports what a run on one thread does, whichever post is done first,
// when every post converts and when one in the middle fails.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "md_support.h"

namespace prsloom::e2e {

namespace {

// Posts of very different sizes, so that threads finish out of order, using
// the inline syntax of every extension (the library keeps some of its state
// for that syntax in one table for the whole process).
std::string PostNumbered(int n) {
  std::string text = "---\ntitle: Post " + std::to_string(n) + "\ndate: 2024-01-" +
                     std::to_string(10 + n % 20) + "\ntags: " + (n % 3 ? "bees" : "wasps, bees") +
                     "\n---\n";
  text += "# Heading " + std::to_string(n) + "\n\nSome ~~struck~~ text, www.example.com/" +
          std::to_string(n) + " and a note.[^1]\n\n";
  for (int i = 0; i < (n * 37) % 60; ++i) {
    text += "| a | b ~~x~~ |\n|---|---|\n| " + std::to_string(i) + " | ~y~ |\n\n- [x] done " +
            std::to_string(i) + "\n\n```c\nint x = " + std::to_string(i) + ";\n```\n\n";
  }
  return text + "[^1]: The note.\n";
}

void PutPosts(const std::string& folder, int count) {
  for (int n = 0; n < count; ++n) {
    WriteBytes(folder + "/posts/p" + std::to_string(100 + n) + ".md", PostNumbered(n));
  }
}

std::vector<std::string> With(std::vector<std::string> args, const std::string& jobs) {
  args.insert(args.begin(), {"--jobs", jobs});
  return args;
}

TEST(MdJobs, ManyThreadsWriteWhatOneWrites) {
  const std::vector<std::vector<std::string>> runs = {
      {"posts", "--list", "posts.lst", "--taxonomy", "tags"},
      {"posts"},
      {"--out", "vars", "--smart", "posts"},
  };
  for (const std::vector<std::string>& args : runs) {
    SCOPED_TRACE(args.size());
    TempFolder one, many;
    PutPosts(one.Path, 40);
    PutPosts(many.Path, 40);
    const RunResult byOne = RunMdIn(one.Path, With(args, "1"));
    ASSERT_TRUE(ExitedWith(byOne, 0)) << byOne.Err;
    for (const char* jobs : {"3", "16"}) {
      const RunResult byMany = RunMdIn(many.Path, With(args, jobs));
      ASSERT_TRUE(ExitedWith(byMany, 0)) << byMany.Err;
      EXPECT_EQ(byOne.Out + byOne.Err, byMany.Out + byMany.Err);
      EXPECT_TRUE(SameTree(WithoutCaches(ListTree(one.Path)), WithoutCaches(ListTree(many.Path))))
          << "--jobs " << jobs;
    }
  }
}

TEST(MdJobs, ManyThreadsKeepTheCacheThatOneKeeps) {
  TempFolder folder;
  PutPosts(folder.Path, 40);
  const std::vector<std::string> args = {"posts", "--list", "posts.lst", "--taxonomy", "tags"};
  const std::string cache = folder.Path + "/.posts.lst.prsloom-md-cache";
  ASSERT_TRUE(ExitedWith(RunMdIn(folder.Path, args), 0));
  // Files as old as this are trusted by their stamps, which go into the cache.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  std::string byOne;
  for (const char* jobs : {"1", "16"}) {
    std::remove(cache.c_str());
    ASSERT_TRUE(ExitedWith(RunMdIn(folder.Path, With(args, jobs)), 0));
    if (byOne.empty()) byOne = ReadBytes(cache);
    EXPECT_EQ(byOne, ReadBytes(cache)) << "--jobs " << jobs;
  }
}

struct MiddleFailure {
  const char* why;
  std::vector<std::string> args;
  void (*spoil)(const std::string& folder);  // makes post p115, the 15th of the list, fail
  const char* report;                        // the start of the one line on standard error
};

const MiddleFailure MiddleFailures[] = {
    {"a folder where its variable file goes",
     {"posts", "--list", "posts.lst"},
     [](const std::string& folder) { ::mkdir((folder + "/posts/p115.var").c_str(), 0777); },
     "prsloom-md: cannot replace posts/p115.var: "},
    {"a post too dense for the memory allowed",
     {"--memory", "1", "posts", "--list", "posts.lst"},
     [](const std::string& folder) {
       std::string dense = "---\ntitle: Dense\ndate: 2024-01-16\n---\n";
       for (int i = 0; i < 40000; ++i) dense += "[a](b) ";
       WriteBytes(folder + "/posts/p115.md", dense);
     },
     "prsloom-md: posts/p115.md: converting it takes more than 1 MiB"},
};

// Posts dated so that the list is p129, p128 ... p100: the failing post is
// the 15th to be written. Two later posts fail too, and must not be reported.
void PutDatedPosts(const std::string& folder, void (*spoil)(const std::string&)) {
  for (int n = 0; n < 30; ++n) {
    std::string post = PostNumbered(n);
    const std::string day = (n < 9 ? "0" : "") + std::to_string(n + 1);
    post.replace(post.find("date: "), 16, "date: 2024-01-" + day);
    WriteBytes(folder + "/posts/p" + std::to_string(100 + n) + ".md", post);
  }
  spoil(folder);
  ::mkdir((folder + "/posts/p103.var").c_str(), 0777);
  ::mkdir((folder + "/posts/p101.var").c_str(), 0777);
}

TEST(MdJobs, AFailureInTheMiddleLeavesWhatOneThreadLeaves) {
  for (const MiddleFailure& c : MiddleFailures) {
    SCOPED_TRACE(c.why);
    TempFolder one;
    PutDatedPosts(one.Path, c.spoil);
    const RunResult byOne = RunMdIn(one.Path, With(c.args, "1"));
    ASSERT_TRUE(ExitedWith(byOne, 1));
    EXPECT_TRUE(IsOneReportLine(byOne.Err, c.report));
    EXPECT_EQ(0u, byOne.Err.find(c.report)) << byOne.Err;
    const Tree left = ListTree(one.Path);
    for (int n = 129; n >= 100; --n) {
      const std::string var = "posts/p" + std::to_string(n) + ".var";
      if (n == 115 || n == 103 || n == 101) continue;
      EXPECT_EQ(n > 115, left.count(var) == 1) << var;
    }
    EXPECT_EQ(0u, left.count("posts.lst"));
    for (const char* jobs : {"4", "16"}) {
      TempFolder many;
      PutDatedPosts(many.Path, c.spoil);
      const RunResult byMany = RunMdIn(many.Path, With(c.args, jobs));
      EXPECT_TRUE(ExitedWith(byMany, 1));
      EXPECT_EQ(byOne.Out, byMany.Out);
      EXPECT_EQ(byOne.Err, byMany.Err);
      EXPECT_TRUE(SameTree(left, ListTree(many.Path))) << "--jobs " << jobs;
    }
  }
}

}  // namespace

}  // namespace prsloom::e2e
