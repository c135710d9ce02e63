// The worker processes that render posts: many threads at once give what one
// rendering in-process gives, the strikethrough that a shared table of the
// library once broke included; a worker over its memory or time or killed
// becomes a report for its post, and the others go on.
#include "md/render_workers.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "md/markdown.h"

namespace prsloom {

namespace {

MarkdownOptions EveryOption() {
  MarkdownOptions options;
  options.HeadingIds = options.Footnotes = options.Highlight = true;
  return options;
}

std::vector<std::string> SomePosts() {
  std::vector<std::string> posts;
  for (int i = 0; i < 36; ++i) {
    const std::string n = std::to_string(i);
    const char* language = i % 3 == 0 ? "c" : i % 3 == 1 ? "python" : "sh";
    posts.push_back("# Post " + n + "\n\n## Part\n\n## Part\n\n~~gone " + n + "~~ and ~kept~\n\n```" +
                    language + "\nif (x == " + n + ") { return \"y\"; } # z\n```\n\nA[^1] | b\n" +
                    "\n| a | b |\n|---|---|\n| ~~" + n + "~~ | www.example.com |\n\n[^1]: Note.\n");
  }
  return posts;
}

// The workers that this process has forked, from /proc.
std::vector<pid_t> ChildrenOfThisThread() {
  std::ifstream list("/proc/self/task/" + std::to_string(::syscall(SYS_gettid)) + "/children");
  std::vector<pid_t> children;
  for (pid_t pid = 0; list >> pid;) children.push_back(pid);
  return children;
}

TEST(RenderWorkers, ManyThreadsGiveWhatOneRenderingGives) {
  const std::vector<std::string> posts = SomePosts();
  const MarkdownOptions options = EveryOption();
  std::vector<std::string> alone;
  for (const std::string& post : posts) alone.push_back(RenderMarkdown(post, options).Html);
  ASSERT_NE(std::string::npos, alone[5].find("<del>gone 5</del>"));
  RenderWorkers workers(options, 60);
  ASSERT_EQ(7u, workers.Grow(7));
  std::vector<std::vector<std::string>> byThread(7, std::vector<std::string>(posts.size()));
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < byThread.size(); ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 5; ++round) {
        for (std::size_t k = 0; k < posts.size(); ++k) {
          const std::size_t i = (k + t) % posts.size();
          const RenderedPost post = workers.Render(posts[i]);
          byThread[t][i] = post.OverBudget || !post.Failure.empty() ? "failed" : post.Html;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const std::vector<std::string>& results : byThread) EXPECT_EQ(alone, results);
  const RenderedPost one = workers.Render(posts[0]);
  const RenderedPost here = RenderMarkdown(posts[0], options);
  EXPECT_EQ(here.Summary, one.Summary);
  EXPECT_EQ(here.Toc, one.Toc);
  EXPECT_EQ(here.Words, one.Words);
}

TEST(RenderWorkers, AWorkerOverItsBudgetsOrKilledFailsItsPostAlone) {
  {
    // Each link walks back over the images still open before it: time with
    // the square of the paragraph, some seconds for this one.
    std::string slow;
    for (int i = 0; i < 40000; ++i) slow += "![[]()";
    RenderWorkers timed(EveryOption(), 1);
    ASSERT_EQ(1u, timed.Grow(1));
    const RenderedPost late = timed.Render(slow);
    EXPECT_TRUE(late.OverTime);
    EXPECT_FALSE(late.OverBudget);
  }
  MarkdownOptions options = EveryOption();
  options.Budget = std::size_t{4} << 20;
  RenderWorkers workers(options, 1);
  ASSERT_EQ(2u, workers.Grow(2));
  std::string dense;
  for (int i = 0; i < 200000; ++i) dense += "ab *c* ";
  EXPECT_TRUE(workers.Render(dense).OverBudget);
  EXPECT_NE(std::string::npos, workers.Render("~~a~~\n").Html.find("<del>a</del>"))
      << "the other worker goes on";
  const std::vector<pid_t> children = ChildrenOfThisThread();
  ASSERT_EQ(1u, children.size()) << "the worker over its budget is gone";
  ASSERT_EQ(0, ::kill(children[0], SIGKILL));  // as the OOM killer would
  const RenderedPost lost = workers.Render("text\n");
  EXPECT_FALSE(lost.OverBudget);
  EXPECT_NE(std::string::npos, lost.Failure.find("killed by signal 9")) << lost.Failure;
  EXPECT_NE(std::string::npos, workers.Render("text\n").Failure.find("no worker process was left"));
}

}  // namespace

}  // namespace prsloom
