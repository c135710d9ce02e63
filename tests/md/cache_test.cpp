// prsloom-md's cache, run as a child in fresh folders: a body that did not
// change is not rendered again, and whatever happened to the cache or to the
// files since, a run writes exactly what a run without a cache writes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "md_support.h"

namespace prsloom::e2e {

namespace {

const std::string Cache = ".posts.lst.prsloom-md-cache";

std::string PostOf(int n, const std::string& extra = "") {
  return "---\ntitle: Post " + std::to_string(n) + "\ndate: 2024-03-1" + std::to_string(n) +
         "\ntags: " + (n % 2 ? "bees" : "bees, wasps") + "\n---\nFirst ~~words~~ of " + std::to_string(n) + ".\n\n## Part\n\n```c\nint x;\n```\n" +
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
  std::string Path(const std::string& name) const { return temp_.Path + "/" + name; }
  // Runs prsloom-md and gives the count of posts it rendered.
  std::string Run(std::vector<std::string> args = {}) {
    const std::string stats = RunForStats(args);
    return stats.substr(0, stats.find(" of "));
  }
  // Runs prsloom-md and gives "R of N posts rendered, M read".
  std::string RunForStats(std::vector<std::string> args,
                          const std::string& env = "PRSLOOM_MD_STATS=1",
                          const std::string& list = "posts.lst") {
    args.insert(args.end(), {"posts", "--list", list});
    RunSpec launch;
    launch.Folder = temp_.Path;
    launch.Args = args;
    launch.Env = {"PRSLOOM_MD_STATS=1", env};
    const RunResult result = RunProgramIn(Md().Md, launch);
    EXPECT_TRUE(ExitedWith(result, 0)) << result.Err;
    const std::size_t start = result.Err.find("prsloom-md: ");
    const std::size_t end = result.Err.find('\n', start);
    return start == std::string::npos ? result.Err : result.Err.substr(start + 12, end - start - 12);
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

// The highlighter's language definitions are an input of every rendering:
// their folder, and each file in it.
TEST_F(MdCache, OtherLanguageDefinitionsRenderTheCodeAgain) {
  if (!HighlightsCode()) {
    SkipOrFailWithout("code highlighting");
    return;
  }
  const std::string keywordInt = "<span class=\"hl-keyword\">int</span> x;";
  const std::string keywordX = "int <span class=\"hl-keyword\">x</span>;";
  for (const char* folder : {"defs", "other"}) {
    Put(std::string(folder) + "/lang.map", "c = mini.lang\n");
    Put(std::string(folder) + "/mini.lang", "keyword = \"int\"\n");
  }
  const std::string defs = "SOURCE_HIGHLIGHT_DATADIR=" + Path("defs");
  EXPECT_EQ("6 of 6 posts rendered, 6 read", RunForStats({}, defs));
  EXPECT_NE(std::string::npos, ReadBytes(Path("posts/p4.var")).find(keywordInt));
  EXPECT_EQ("0 of 6 posts rendered, 6 read", RunForStats({}, defs));
  Put("defs/mini.lang", "keyword = \"x\"\n");
  EXPECT_EQ("6 of 6 posts rendered, 6 read", RunForStats({}, defs)) << "a definition edited";
  EXPECT_NE(std::string::npos, ReadBytes(Path("posts/p4.var")).find(keywordX));
  Put("defs/extra.lang", "keyword = \"y\"\n");
  EXPECT_EQ("6", RunForStats({}, defs).substr(0, 1)) << "a definition added";
  const std::string other = "SOURCE_HIGHLIGHT_DATADIR=" + Path("other");
  EXPECT_EQ("6", RunForStats({}, other).substr(0, 1)) << "another folder";
  EXPECT_NE(std::string::npos, ReadBytes(Path("posts/p4.var")).find(keywordInt));
  EXPECT_EQ("0", RunForStats({}, other).substr(0, 1));
  // The definitions that come with the program are an input too.
  Put("shipped/yaml.lang", "keyword = \"key\"\n");
  const std::string shipped = "PRSLOOM_MD_LANGUAGES=" + Path("shipped");
  EXPECT_EQ("6", RunForStats({}, shipped).substr(0, 1)) << "the shipped folder named";
  EXPECT_EQ("0", RunForStats({}, shipped).substr(0, 1));
  Put("shipped/yaml.lang", "keyword = \"other\"\n");
  EXPECT_EQ("6", RunForStats({}, shipped).substr(0, 1)) << "a shipped definition edited";
  // Without highlighting the definitions are no input.
  EXPECT_EQ("6", RunForStats({"--no-highlight"}, other).substr(0, 1));
  EXPECT_EQ("0", RunForStats({"--no-highlight"}, defs).substr(0, 1));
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

// The modification time of `name`, to give it back after a change.
timespec ModifiedTime(const std::string& name) {
  struct stat info;
  EXPECT_EQ(0, ::stat(name.c_str(), &info)) << name;
  return info.st_mtim;
}

void SetModifiedTime(const std::string& name, const timespec& modified) {
  const timespec times[2] = {{0, UTIME_OMIT}, modified};
  EXPECT_EQ(0, ::utimensat(AT_FDCWD, name.c_str(), times, 0)) << name;
}

// Replaces `from` by `to` in file `name`.
void Edit(const std::string& name, const std::string& from, const std::string& to) {
  std::string bytes = ReadBytes(name);
  ASSERT_NE(std::string::npos, bytes.find(from)) << name;
  bytes.replace(bytes.find(from), from.size(), to);
  WriteBytes(name, bytes);
}

// Edit with the size and the modification time of the file kept.
void EditKeepingStamp(const std::string& name, const std::string& from, const std::string& to) {
  ASSERT_EQ(from.size(), to.size());
  const timespec modified = ModifiedTime(name);
  Edit(name, from, to);
  SetModifiedTime(name, modified);
}

// Files older than this are trusted by their stamps, on a file system that
// keeps fractions of a second.
void LetFilesAge() { std::this_thread::sleep_for(std::chrono::milliseconds(150)); }

// A cache larger than the blocks it is written in, beside a list whose folder
// is there or is yet to be made: the next run finds all it keeps, and a run
// that changes nothing leaves the file as it was.
TEST_F(MdCache, ALargeCacheIsFoundAgainAndLeftAsItWasWhenUnchanged) {
  std::string notes;
  for (int k = 0; k < 24; ++k) {
    notes += "note" + std::to_string(k) + ": " + std::string(900, static_cast<char>('a' + k)) + "\n";
  }
  for (int n = 0; n < 6; ++n) {
    Put("posts/p" + std::to_string(n) + ".md", "---\n" + notes + PostOf(n).substr(4));
  }
  for (const std::string folder : {"", "new/"}) {
    SCOPED_TRACE(folder);
    const std::string list = folder + "posts.lst";
    const std::string cache = Path(folder + Cache);
    RunForStats({}, "PRSLOOM_MD_STATS=1", list);
    ASSERT_GT(ReadBytes(cache).size(), std::size_t{1} << 16) << "the cache fits a block";
    LetFilesAge();
    RunForStats({}, "PRSLOOM_MD_STATS=1", list);
    LetFilesAge();
    EXPECT_EQ("0 of 6 posts rendered, 0 read", RunForStats({}, "PRSLOOM_MD_STATS=1", list));
    struct stat before, after;
    ASSERT_EQ(0, ::stat(cache.c_str(), &before));
    const std::string bytes = ReadBytes(cache);
    EXPECT_EQ("0 of 6 posts rendered, 0 read", RunForStats({}, "PRSLOOM_MD_STATS=1", list));
    ASSERT_EQ(0, ::stat(cache.c_str(), &after));
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
    EXPECT_EQ(bytes, ReadBytes(cache));
  }
}

struct WarmCase {
  const char* why;
  void (*before)(const std::string& folder);  // or nullptr: the posts as they are
  void (*change)(const std::string& folder);
  std::vector<std::string> args;  // of the run after the change
  // With taxonomy files; not where a post goes, since no run removes the
  // files of its terms.
  bool taxonomy = true;
};

const WarmCase WarmCases[] = {
    {"a post edited, its size and modification time kept", nullptr,
     [](const std::string& folder) { EditKeepingStamp(folder + "/posts/p3.md", "First", "Last!"); },
     {}},
    {"a post replaced by a rename, its modification time kept", nullptr,
     [](const std::string& folder) {
       const std::string name = folder + "/posts/p2.md";
       const timespec modified = ModifiedTime(name);
       std::string bytes = ReadBytes(name);
       bytes.replace(bytes.find("First"), 5, "Later");
       WriteBytes(folder + "/posts/.new", bytes);
       SetModifiedTime(folder + "/posts/.new", modified);
       ASSERT_EQ(0, std::rename((folder + "/posts/.new").c_str(), name.c_str()));
     },
     {}},
    {"a post touched, unchanged", nullptr,
     [](const std::string& folder) {
       const timespec now[2] = {{0, UTIME_NOW}, {0, UTIME_NOW}};
       ::utimensat(AT_FDCWD, (folder + "/posts/p1.md").c_str(), now, 0);
     },
     {}},
    {"a variable file edited by hand, its size and modification time kept", nullptr,
     [](const std::string& folder) { EditKeepingStamp(folder + "/posts/p4.var", "First", "Fir5t"); },
     {}},
    {"a neighbour's title changed, its size kept", nullptr,
     [](const std::string& folder) { EditKeepingStamp(folder + "/posts/p3.md", "Post 3", "Tsop 3"); },
     {}},
    {"a post's tags changed", nullptr,
     [](const std::string& folder) {
       EditKeepingStamp(folder + "/posts/p2.md", "bees, wasps", "bees, moths");
     },
     {}},
    {"a post deleted", nullptr,
     [](const std::string& folder) { std::remove((folder + "/posts/p4.md").c_str()); }, {}, false},
    {"a post added between two", nullptr,
     [](const std::string& folder) {
       WriteBytes(folder + "/posts/p7.md",
                  "---\ntitle: Between\ndate: 2024-03-12T12:00\ntags: moths\n---\nNew.\n");
     },
     {}},
    {"a post made a draft", nullptr,
     [](const std::string& folder) {
       Edit(folder + "/posts/p1.md", "title:", "draft: yes\ntitle:");
     },
     {},
     false},
    {"a draft made a post",
     [](const std::string& folder) {
       Edit(folder + "/posts/p1.md", "title:", "draft: yes\ntitle:");
     },
     [](const std::string& folder) {
       Edit(folder + "/posts/p1.md", "draft: yes\n", "");
     },
     {}},
    {"drafts asked for",
     [](const std::string& folder) {
       Edit(folder + "/posts/p1.md", "title:", "draft: yes\ntitle:");
     },
     [](const std::string&) {}, {"--drafts"}},
    {"an option of the variable files changed", nullptr, [](const std::string&) {},
     {"--date-format", "%Y"}},
    {"an option of the lists changed", nullptr, [](const std::string&) {}, {"--ascending"}},
};

TEST_F(MdCache, AWarmRunWritesWhatAFreshRunWrites) {
  for (const WarmCase& c : WarmCases) {
    SCOPED_TRACE(c.why);
    TempFolder folder;
    for (int n = 0; n < 6; ++n) WriteBytes(folder.Path + "/posts/p" + std::to_string(n) + ".md", PostOf(n));
    if (c.before != nullptr) c.before(folder.Path);
    std::swap(temp_.Path, folder.Path);
    // The search index too: its lines of posts that were not read come from it.
    std::vector<std::string> taxonomy = {"--search-index", "search.json"};
    if (c.taxonomy) taxonomy.insert(taxonomy.end(), {"--taxonomy", "tags"});
    // The variable files that a run writes are trusted once a later run has
    // read them and found them right, and they have aged.
    LetFilesAge();
    RunForStats(taxonomy);
    LetFilesAge();
    RunForStats(taxonomy);
    LetFilesAge();
    EXPECT_EQ("0 of " + std::string(c.before ? "5" : "6") + " posts rendered, 0 read",
              RunForStats(taxonomy));
    c.change(temp_.Path);
    std::vector<std::string> args = taxonomy;
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunForStats(args);
    EXPECT_TRUE(SameTree(Fresh(args), Current()));
    std::swap(temp_.Path, folder.Path);
  }
}

// Posts recalled from the cache are not checked for values too long for a
// line again: a post that grows such a value stops every run until it is
// mended, while the others come from the cache.
TEST_F(MdCache, AValueTooLongStopsEveryRunUntilMended) {
  RunForStats({});
  LetFilesAge();
  RunForStats({});
  LetFilesAge();
  EXPECT_EQ("0 of 6 posts rendered, 0 read", RunForStats({}));
  const std::string before = ReadBytes(Path("posts/p3.md"));
  Put("posts/p3.md", "---\ntitle: \"" + std::string(400, '&') + "\"" + before.substr(before.find('\n', 4)));
  for (int run = 0; run < 2; ++run) {
    const RunResult failed = RunMdIn(temp_.Path, {"posts", "--list", "posts.lst"});
    EXPECT_TRUE(ExitedWith(failed, 1)) << failed.Err;
    EXPECT_NE(std::string::npos, failed.Err.find("posts/p3.md:2: the value of \"title\" is longer"))
        << failed.Err;
    LetFilesAge();
  }
  Put("posts/p3.md", before);
  RunForStats({});
  EXPECT_TRUE(SameTree(Fresh(), Current()));
}

// The search index of a run that reads no post is left as it is; one that
// was changed since, in any way, is made right again, its lines that still
// stand taken from it.
TEST_F(MdCache, TheSearchIndexIsLeftAsItIsOrMadeRightAgain) {
  const std::vector<std::string> args = {"--search-index", "search.json"};
  const std::vector<std::pair<const char*, std::function<std::string(std::string)>>> damages = {
      {"emptied", [](std::string) { return std::string(); }},
      {"cut short", [](std::string bytes) { return bytes.substr(0, bytes.size() - 3); }},
      {"a byte of a line changed",
       [](std::string bytes) {
         bytes[bytes.find("First")] = 'f';
         return bytes;
       }},
      {"its first line left out",
       [](std::string bytes) {
         const std::size_t second = bytes.find(",\n") + 2;
         return "[\n" + bytes.substr(second);
       }},
      {"two lines swapped",
       [](std::string bytes) {
         const std::size_t end = bytes.find(",\n");
         const std::size_t next = bytes.find(",\n", end + 2);
         return "[\n" + bytes.substr(end + 2, next - end - 2) + ",\n" + bytes.substr(2, end - 2) +
                bytes.substr(next);
       }},
      {"a line added", [](std::string bytes) { return bytes.insert(2, "{},\n"); }},
      {"a line added at its end",
       [](std::string bytes) { return bytes.insert(bytes.size() - 3, ",\n{}"); }},
      {"its last line left out",
       [](std::string bytes) { return bytes.erase(bytes.rfind(",\n"), bytes.size() - 3 - bytes.rfind(",\n")); }},
      {"its commas left out",
       [](std::string bytes) {
         for (std::size_t at; (at = bytes.find("},\n{")) != std::string::npos;) bytes.erase(at + 1, 1);
         return bytes;
       }},
      {"CR LF line ends",
       [](std::string bytes) {
         for (std::size_t at = 0; (at = bytes.find('\n', at)) != std::string::npos; at += 2)
           bytes.insert(at, "\r");
         return bytes;
       }},
      {"another file", [](std::string) { return std::string("[\n]\n"); }},
  };
  RunForStats(args);
  LetFilesAge();
  RunForStats(args);
  LetFilesAge();
  EXPECT_EQ("0 of 6 posts rendered, 0 read", RunForStats(args));
  const std::string index = Path("search.json");
  const std::string clean = ReadBytes(index);
  ASSERT_EQ(Fresh(args).at("search.json"), clean);
  struct stat before, after;
  ASSERT_EQ(0, ::stat(index.c_str(), &before));
  EXPECT_EQ("0 of 6 posts rendered, 0 read", RunForStats(args));
  ASSERT_EQ(0, ::stat(index.c_str(), &after));
  EXPECT_EQ(before.st_ino, after.st_ino) << "left as it was";
  EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
  for (const auto& [why, damage] : damages) {
    SCOPED_TRACE(why);
    Put("search.json", damage(clean));
    EXPECT_EQ("0 of 6 posts rendered, 0 read", RunForStats(args));
    EXPECT_EQ(clean, ReadBytes(index));
  }
  std::remove(index.c_str());
  RunForStats(args);
  EXPECT_EQ(clean, ReadBytes(index)) << "removed";
}

// On a file system that keeps whole seconds, a post saved again within the
// second that the last run read it in keeps its whole stamp when its size
// is kept and its modification time put back; its change time too. Here the
// first save changes nothing that the variable file shows, so that the last
// run found that file right and kept its print.
TEST_F(MdCache, APostSavedInTheSecondItWasReadInIsReadAgain) {
  const std::string wholeSeconds = "PRSLOOM_MD_WHOLE_SECOND_TIMES=1";
  RunForStats({}, wholeSeconds);
  // Files this old are trusted by such stamps. Then start early in a second
  // (file times lag the clock by a few ms), so that what follows ends within it.
  std::this_thread::sleep_for(std::chrono::seconds(3));
  RunForStats({}, wholeSeconds);
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  std::this_thread::sleep_for(std::chrono::milliseconds(1050) -
                              (now - std::chrono::duration_cast<std::chrono::seconds>(now)));
  WriteBytes(Path("posts/p3.md"), ReadBytes(Path("posts/p3.md")));
  EXPECT_EQ("0 of 6 posts rendered, 1 read", RunForStats({}, wholeSeconds));
  EditKeepingStamp(Path("posts/p3.md"), "First", "Later");
  RunForStats({}, wholeSeconds);
  EXPECT_TRUE(SameTree(Fresh(), Current()));
}

}  // namespace

}  // namespace prsloom::e2e
