// prsloom-md's cache, run as a child in fresh folders: a body that did not
// change is not rendered again, and whatever happened to the cache or to the
// files since, a run writes exactly what a run without a cache writes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "md_support.h"

namespace prsloom::e2e {

namespace {

const std::string Cache = ".posts.lst.prsloom-md-cache";

std::string PostOf(int n, const std::string& extra = "") {
  return "---\ntitle: Post " + std::to_string(n) + "\ndate: 2024-03-1" + std::to_string(n) +
         "\n---\nFirst ~~words~~ of " + std::to_string(n) + ".\n\n## Part\n\n```c\nint x;\n```\n" +
         extra;
}

class MdCache : public testing::Test {
 protected:
  void SetUp() override {
    for (int n = 0; n < 6; ++n) Put("posts/p" + std::to_string(n) + ".md", PostOf(n));
  }
  void Put(const std::string& name, const std::string& bytes) {
    WriteBytes(temp_.Path + "/" + name, bytes);
  }
  // Runs prsloom-md and gives the count of posts it rendered.
  std::string Run(std::vector<std::string> args = {}) {
    args.insert(args.end(), {"posts", "--list", "posts.lst"});
    RunSpec launch;
    launch.Folder = temp_.Path;
    launch.Args = args;
    launch.Env = {"PRSLOOM_MD_STATS=1"};
    const RunResult result = RunProgramIn(Md().Md, launch);
    EXPECT_TRUE(ExitedWith(result, 0)) << result.Err;
    const std::size_t of = result.Err.find(" of ");
    return of == std::string::npos ? result.Err : result.Err.substr(12, of - 12);
  }
  // The tree that a run with `args` makes from the same posts without a cache.
  Tree Fresh(const std::vector<std::string>& args = {}) {
    TempFolder fresh;
    CopyTree(temp_.Path, fresh.Path);
    for (const auto& [name, bytes] : ListTree(fresh.Path)) {
      if (name.size() < 3 || name.compare(name.size() - 3, 3, ".md") != 0) {
        std::remove((fresh.Path + "/" + name).c_str());
      }
    }
    std::vector<std::string> all = args;
    all.insert(all.end(), {"posts", "--list", "posts.lst"});
    EXPECT_TRUE(ExitedWith(RunMdIn(fresh.Path, all), 0));
    return WithoutCaches(ListTree(fresh.Path));
  }
  Tree Current() const { return WithoutCaches(ListTree(temp_.Path)); }

  TempFolder temp_;
};

TEST_F(MdCache, RendersOnlyTheBodiesThatChanged) {
  EXPECT_EQ("6", Run());
  EXPECT_EQ(1u, ListTree(temp_.Path).count(Cache));
  EXPECT_EQ("0", Run());
  EXPECT_TRUE(SameTree(Fresh(), Current()));
  Put("posts/p3.md", PostOf(3, "\nOne more line.\n"));
  EXPECT_EQ("1", Run());
  EXPECT_TRUE(SameTree(Fresh(), Current()));
  // Front matter alone: nothing to render, but the neighbours' links and the
  // order change.
  Put("posts/p2.md", "---\ntitle: Renamed\ndate: 2024-03-19\n---" +
                         PostOf(2).substr(PostOf(2).find("\n---\n") + 4));
  EXPECT_EQ("0", Run());
  EXPECT_TRUE(SameTree(Fresh(), Current()));
  // A summary from the front matter, and then none again: the rendered one.
  Put("posts/p1.md", "---\nsummary: Given\n" + PostOf(1).substr(4));
  Run();
  EXPECT_NE(std::string::npos,
            ReadBytes(temp_.Path + "/posts/p1.var").find("\r\nsummary=Given\r\n"));
  Put("posts/p1.md", PostOf(1));
  Run();
  EXPECT_TRUE(SameTree(Fresh(), Current()));
}

TEST_F(MdCache, AnOptionThatChangesTheHtmlRendersEverythingAgain) {
  const std::vector<std::vector<std::string>> changes = {
      {"--smart"},        {"--safe"},         {"--no-heading-ids"}, {"--toc-levels", "1-2"},
      {"--no-highlight"}, {"--no-footnotes"}, {"--memory", "64"}};
  EXPECT_EQ("6", Run());
  for (const std::vector<std::string>& change : changes) {
    SCOPED_TRACE(change[0]);
    EXPECT_EQ("6", Run(change));
    EXPECT_TRUE(SameTree(Fresh(change), Current()));
    EXPECT_EQ("0", Run(change));
    EXPECT_EQ("6", Run());
  }
  // An option of the lists alone changes no HTML.
  EXPECT_EQ("0", Run({"--ascending"}));
}

TEST_F(MdCache, ADamagedCacheOrFileIsPassedOverAndMadeAgain) {
  const std::vector<std::pair<const char*, std::function<std::string(std::string)>>> damages = {
      {"emptied", [](std::string) { return std::string(); }},
      {"cut short", [](std::string bytes) { return bytes.substr(0, bytes.size() - 9); }},
      {"cut to its first line",
       [](std::string bytes) { return bytes.substr(0, bytes.find('\n') + 1); }},
      {"a byte changed",
       [](std::string bytes) {
         bytes[bytes.size() / 2] ^= 1;
         return bytes;
       }},
      {"a byte added", [](std::string bytes) { return bytes + "x"; }},
      {"another program's", [](std::string bytes) { return "PK\x03\x04" + bytes; }},
      {"text", [](std::string) { return std::string("posts/p0.var 0 0 0\r\n\x1A"); }},
  };
  EXPECT_EQ("6", Run());
  const Tree clean = Current();
  for (const auto& [why, damage] : damages) {
    SCOPED_TRACE(why);
    Put(Cache, damage(ReadBytes(temp_.Path + "/" + Cache)));
    EXPECT_EQ("6", Run());
    EXPECT_TRUE(SameTree(clean, Current()));
  }
  // A variable file changed by hand is made again, though the cache holds its post.
  std::string var = ReadBytes(temp_.Path + "/posts/p4.var");
  var.replace(var.find("First"), 5, "Fir5t");
  Put("posts/p4.var", var);
  EXPECT_EQ("1", Run());
  EXPECT_TRUE(SameTree(clean, Current()));
}

}  // namespace

}  // namespace prsloom::e2e
