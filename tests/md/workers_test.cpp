// prsloom-md when the system gives it less than it asks for, and built
// against the libraries' static archives: run as a child in fresh folders, it
// writes what a run on one job writes, with at most a warning.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "md_support.h"

namespace prsloom::e2e {

namespace {

constexpr unsigned long long MiB = 1ull << 20;

// Posts that use the inline syntax of every extension and highlighted code.
void PutPosts(const std::string& folder, int count) {
  ::mkdir((folder + "/posts").c_str(), 0777);
  ::chmod((folder + "/posts").c_str(), 0777);
  for (int n = 0; n < count; ++n) {
    const std::string number = std::to_string(n);
    std::string text = "---\ntitle: Post " + number + "\ndate: 2024-02-" +
                       std::to_string(10 + n % 18) + "\n---\n# Post " + number +
                       "\n\n~~gone~~ and ~kept~, www.example.com/" + number + "[^1]\n\n";
    for (int i = 0; i < n % 7; ++i) {
      text += "| a | ~~" + std::to_string(i) + "~~ |\n|---|---|\n| x | y |\n\n```python\nprint(" +
              std::to_string(i % 3) + ")  # z\n```\n\n";
    }
    WriteBytes(folder + "/posts/p" + std::to_string(100 + n) + ".md", text + "[^1]: Note.\n");
  }
}

const std::vector<std::string> ListArgs = {"posts", "--list", "posts.lst"};

std::vector<std::string> WithJobs(const char* jobs) {
  std::vector<std::string> args = {"--jobs", jobs};
  args.insert(args.end(), ListArgs.begin(), ListArgs.end());
  return args;
}

// The tree that one job makes of the posts.
Tree ByOneJob(int posts) {
  TempFolder one;
  PutPosts(one.Path, posts);
  const RunResult result = RunMdIn(one.Path, WithJobs("1"));
  EXPECT_TRUE(ExitedWith(result, 0)) << result.Err;
  EXPECT_EQ("", result.Err);
  return WithoutCaches(ListTree(one.Path));
}

// Each line of `err` a warning of prsloom-md, and one of them about `what`.
void ExpectOnlyWarningsAbout(const std::string& err, const std::string& what) {
  EXPECT_NE(std::string::npos, err.find("prsloom-md: warning: the system refused a further " + what))
      << err;
  std::size_t start = 0;
  while (start < err.size()) {
    const std::size_t end = err.find('\n', start);
    EXPECT_EQ(0u, err.compare(start, 20, "prsloom-md: warning:")) << err;
    start = end == std::string::npos ? err.size() : end + 1;
  }
}

TEST(MdWorkers, ARefusedThreadLowersTheJobs) {
  if (UnderSanitizer) GTEST_SKIP() << "a sanitizer's shadow memory rules out an address-space limit";
  const Tree want = ByOneJob(60);
  TempFolder folder;
  PutPosts(folder.Path, 60);
  RunSpec launch;
  launch.Folder = folder.Path;
  launch.Args = WithJobs("256");
  // Room for the program and a few threads' stacks, not for sixty.
  launch.Limits.push_back({RLIMIT_AS, 240 * MiB});
  const RunResult result = RunProgramIn(Md().Md, launch);
  ASSERT_TRUE(ExitedWith(result, 0)) << result.Err;
  ExpectOnlyWarningsAbout(result.Err, "thread");
  EXPECT_TRUE(SameTree(want, WithoutCaches(ListTree(folder.Path))));
}

// The limit on processes binds no one but root, who is exempt: the run goes
// under a user id of its own.
TEST(MdWorkers, ARefusedProcessLowersTheWorkers) {
  const std::string setpriv = FindOnPath("setpriv");
  if (::geteuid() != 0 || setpriv.empty()) {
    GTEST_SKIP() << "needs root and setpriv to run under a user whose processes are counted";
  }
  const Tree want = ByOneJob(60);
  TempFolder folder;
  ::chmod(folder.Path.c_str(), 0777);
  PutPosts(folder.Path, 60);
  RunSpec launch;
  launch.Folder = folder.Path;
  launch.Args = {"--reuid=54321", "--regid=54321", "--clear-groups", Md().Md};
  for (const std::string& arg : WithJobs("16")) launch.Args.push_back(arg);
  // The program and two more: threads and workers are refused alike.
  launch.Limits.push_back({RLIMIT_NPROC, 3});
  const RunResult result = RunProgramIn(setpriv, launch);
  ASSERT_TRUE(ExitedWith(result, 0)) << result.Err;
  ExpectOnlyWarningsAbout(result.Err, "");
  EXPECT_TRUE(SameTree(want, WithoutCaches(ListTree(folder.Path))));
}

// A paragraph of thousands of images and links takes the library time with
// its square: past --time, an error that names the post, and nothing written.
TEST(MdWorkers, APostOverItsTimeIsAnErrorNamingIt) {
  TempFolder folder;
  std::string slow;
  for (int i = 0; i < 40000; ++i) slow += "![[]()";
  WriteBytes(folder.Path + "/slow.md", slow + "\n");
  const RunResult result = RunMdIn(folder.Path, {"--time", "1", "slow.md"});
  ASSERT_TRUE(ExitedWith(result, 1)) << result.Err;
  EXPECT_TRUE(IsOneReportLine(
      result.Err, "prsloom-md: slow.md: converting it takes more than 1 s of CPU time (see --time)"));
  EXPECT_EQ(0u, ListTree(folder.Path).count("slow.var"));
}

// Linked with the archives, where nothing may be defined twice, the program
// must also write what the one linked with the shared libraries writes.
TEST(MdWorkers, TheProgramOnStaticLibrariesWritesWhatTheSharedOneWrites) {
  const std::string program = PRSLOOM_MD_STATIC_PROGRAM;
  if (program.empty()) {
    SkipOrFailWithout("the static archives of cmark-gfm (and of source-highlight and Boost.Regex)");
    return;
  }
  const Tree want = ByOneJob(40);
  TempFolder folder;
  PutPosts(folder.Path, 40);
  RunSpec launch;
  launch.Folder = folder.Path;
  launch.Args = WithJobs("8");
  const RunResult result = RunProgramIn(program, launch);
  ASSERT_TRUE(ExitedWith(result, 0)) << result.Err;
  EXPECT_EQ("", result.Err);
  EXPECT_TRUE(SameTree(want, WithoutCaches(ListTree(folder.Path))));
  EXPECT_NE(std::string::npos, ReadBytes(folder.Path + "/posts/p105.var").find("<del>gone</del>"));
}

}  // namespace

}  // namespace prsloom::e2e
