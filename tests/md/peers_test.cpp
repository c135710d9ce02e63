// prsloom-md reads a blog as Jekyll and Hugo leave it: every Markdown
// extension, page bundles, drafts in every spelling, posts held back by their
// dates, dates and slugs in file names, and a word for what is no post.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "md_support.h"

namespace prsloom::e2e {

namespace {

// Googletest makes a new fixture object for each test, so each one has a folder of its own. Put,
// Read and Has take names relative to that folder, and Run hands the same folder to RunMdIn, so
// the paths in the arguments and in the expected reports are the same relative ones.
class MdPeers : public testing::Test {
 protected:
  void Put(const std::string& name, const std::string& bytes) {
    WriteBytes(temp_.Path + "/" + name, bytes);
  }
  std::string Read(const std::string& name) { return ReadBytes(temp_.Path + "/" + name); }
  bool Has(const std::string& name) { return Exists(temp_.Path + "/" + name); }
  RunResult Run(const std::vector<std::string>& args) { return RunMdIn(temp_.Path, args); }
  // The value of `name` in the variable file `file`, or "(none)".
  std::string ValueIn(const std::string& file, const std::string& name) {
    // The line end put in front lets the first line be found like the others. Searching with it
    // also ties the name to the start of a line, so that "slug" does not match the end of a longer
    // name.
    const std::string text = "\r\n" + Read(file);
    const std::size_t at = text.find("\r\n" + name + "=");
    if (at == std::string::npos) return "(none)";
    // The 3 skips the CR, the LF and the equals sign around the name. A variable that is there but
    // empty gives "", which the tests tell apart from "(none)".
    const std::size_t start = at + name.size() + 3;
    return text.substr(start, text.find("\r\n", start) - start);
  }

  TempFolder temp_;
};

TEST_F(MdPeers, EveryMarkdownExtensionIsAPostAndOtherFilesAreNamedOnce) {
  // The upper-case f.MD shows that the case of the extension does not matter.
  for (const char* name : {"a.md", "b.markdown", "c.mdown", "d.mkd", "e.mkdn", "f.MD"}) {
    Put(std::string("posts/") + name, "Text\n");
  }
  // Of these four files three are named in the warning: .hidden is passed over in silence, while
  // _index.md counts as no post in spite of its extension. The warning lists them by path, not in
  // the order they are made here.
  Put("posts/notes.txt", "x");
  Put("posts/sub/logo.png", "x");
  Put("posts/.hidden", "x");
  Put("posts/_index.md", "---\ntitle: Section\n---\n");
  const RunResult result = Run({"posts", "--list", "posts.lst"});
  ASSERT_TRUE(ExitedWith(result, 0)) << result.Err;
  for (const char* name : {"a", "b", "c", "d", "e", "f"}) {
    EXPECT_TRUE(Has(std::string("posts/") + name + ".var")) << name;
  }
  EXPECT_FALSE(Has("posts/_index.var"));
  EXPECT_EQ(
      "prsloom-md: warning: 3 files are no posts and are left out: posts/_index.md, "
      "posts/notes.txt, posts/sub/logo.png\n",
      result.Err);
  // A second run finds its own variable files beside the posts and says nothing of them.
  const RunResult again = Run({"posts", "--list", "posts.lst"});
  EXPECT_EQ(result.Err, again.Err);
}

TEST_F(MdPeers, APageBundleIsOnePostNamedByItsFolder) {
  Put("posts/bees/index.md", "---\ntitle: Bees\n---\n![A bee](bee.jpg)\n");
  Put("posts/bees/bee.jpg", "jpeg");
  Put("posts/bees/more/notes.txt", "x");
  Put("posts/wasps.md", "Wasps\n");
  const RunResult result = Run({"posts", "--list", "posts.lst", "--out", "vars"});
  ASSERT_TRUE(ExitedWith(result, 0)) << result.Err;
  EXPECT_EQ("", result.Err);  // the bundle's files are its own, no stray files
  // Both the variable file and the slug take the folder's name, bees, and not "index".
  EXPECT_EQ("bees", ValueIn("vars/bees.var", "slug"));
  EXPECT_EQ("wasps", ValueIn("vars/wasps.var", "slug"));
}

TEST_F(MdPeers, ABundlesFilesAreCopiedNextToItsPage) {
  Put("posts/bees/index.md", "---\ntitle: Bees\n---\n![A bee](bee.jpg)\n");
  // The length is given because the bytes hold a NUL: 2 + 4 + 1 + 5 = 12. Without it the string
  // would end after "jpeg", and the test could not show that a copy goes past a NUL.
  Put("posts/bees/bee.jpg", std::string("\xFF\xD8jpeg\0bytes", 12));
  Put("posts/bees/more/notes.txt", "notes");
  Put("posts/bees/.hidden", "x");
  Put("outside.txt", "keep");
  // The permalink puts the page of bees into out/bees/, and the bundle's files follow it there,
  // subfolders included. Without a permalink, as in the collision test below, they land in out/
  // itself.
  const std::vector<std::string> args = {"posts", "--list", "posts.lst", "--permalink", "/:slug/",
                                         "--pages", "out"};
  ASSERT_TRUE(ExitedWith(Run(args), 0));
  EXPECT_EQ(std::string("\xFF\xD8jpeg\0bytes", 12), Read("out/bees/bee.jpg"));
  EXPECT_EQ("notes", Read("out/bees/more/notes.txt"));
  EXPECT_FALSE(Has("out/bees/.hidden"));
  EXPECT_FALSE(Has("out/bees/index.md"));
  // Named for prsloom-site's --clean, which keeps them.
  EXPECT_EQ("bees/bee.jpg\nbees/more/notes.txt\n", Read("out/.prsloom-md-bundle-files"));
  // A link where a copy goes is replaced, never written through.
  ASSERT_EQ(0, unlink((temp_.Path + "/out/bees/more/notes.txt").c_str()));
  // A relative link is resolved from the folder it lies in, so three steps up from out/bees/more
  // reach the test's own folder and outside.txt.
  ASSERT_EQ(0, symlink("../../../outside.txt", (temp_.Path + "/out/bees/more/notes.txt").c_str()));
  ASSERT_TRUE(ExitedWith(Run(args), 0));
  EXPECT_EQ("keep", Read("outside.txt"));
  EXPECT_EQ("notes", Read("out/bees/more/notes.txt"));
  struct stat copy {};
  // lstat looks at the link itself where stat would follow it, so S_ISREG fails if a link is still
  // in this place.
  ASSERT_EQ(0, lstat((temp_.Path + "/out/bees/more/notes.txt").c_str(), &copy));
  EXPECT_TRUE(S_ISREG(copy.st_mode));
}

// The starter blog with a bundle: the site's --clean keeps what the bundle
// brought, and takes it away once the bundle is gone.
TEST_F(MdPeers, TheSitesCleanKeepsABundlesFiles) {
  if (Md().Site.empty()) GTEST_SKIP() << "prsloom-site was left out (no gumbo)";
  CopyTree(Md().Examples + "/blog", temp_.Path);
  Put("posts/bees/index.md", "---\ntitle: Bees\ndate: 2024-01-01\n---\n![A bee](bee.jpg)\n");
  Put("posts/bees/bee.jpg", "jpeg");
  // The second build starts with out/bee.jpg already there from the first, so --clean meets a file
  // of an earlier run and must still keep it.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    const RunResult built = RunSiteIn(temp_.Path, {"build", "--clean"});
    ASSERT_TRUE(ExitedWith(built, 0)) << built.Err;
    EXPECT_EQ("jpeg", Read("out/bee.jpg"));
  }
  // The picture and the page both go, so nothing in posts/ accounts for out/bee.jpg any more and
  // the next --clean has to remove it.
  ASSERT_EQ(0, unlink((temp_.Path + "/posts/bees/bee.jpg").c_str()));
  ASSERT_EQ(0, unlink((temp_.Path + "/posts/bees/index.md").c_str()));
  const RunResult built = RunSiteIn(temp_.Path, {"build", "--clean"});
  ASSERT_TRUE(ExitedWith(built, 0)) << built.Err;
  EXPECT_FALSE(Has("out/bee.jpg"));
}

// With no permalink the files of both bundles go straight into out/, where the two cover.jpg meet.
// The run stops with an error naming both sources and the shared target instead of letting one
// overwrite the other.
TEST_F(MdPeers, TwoBundlesCopyingToOnePlaceAreAnError) {
  Put("posts/a/index.md", "A\n");
  Put("posts/a/cover.jpg", "a");
  Put("posts/b/index.md", "B\n");
  Put("posts/b/cover.jpg", "b");
  const RunResult result = Run({"posts", "--list", "posts.lst", "--pages", "out"});
  EXPECT_TRUE(ExitedWith(result, 1));
  EXPECT_NE(std::string::npos,
            result.Err.find("prsloom-md: posts/a/cover.jpg and posts/b/cover.jpg would both be "
                            "copied to out/cover.jpg"))
      << result.Err;
}

TEST_F(MdPeers, ARunWithoutAPostSaysSoAndWritesAnEmptyList) {
  Put("posts/readme.txt", "x");
  const RunResult result = Run({"posts", "--list", "posts.lst"});
  ASSERT_TRUE(ExitedWith(result, 0)) << result.Err;
  EXPECT_NE(std::string::npos, result.Err.find("prsloom-md: warning: no post found in posts"))
      << result.Err;
  EXPECT_EQ("", Read("posts.lst"));
}

TEST_F(MdPeers, DatesAndSlugsOfJekyllFileNames) {
  Put("_posts/2014-12-17-welcome.markdown", "---\ntitle: Welcome\n---\nHi\n");
  Put("_posts/2015-01-02-dated.md", "---\ndate: 2015-03-04 10:00:00 +0100\n---\n");
  Put("_posts/2015-02-30-not-a-day.md", "x\n");
  const RunResult result = Run({"_posts", "--list", "posts.lst"});
  ASSERT_TRUE(ExitedWith(result, 0)) << result.Err;
  EXPECT_EQ("welcome", ValueIn("_posts/2014-12-17-welcome.var", "slug"));
  // A date taken from the file name has no time or zone and is written as midnight UTC.
  EXPECT_EQ("2014-12-17T00:00:00Z", ValueIn("_posts/2014-12-17-welcome.var", "date_iso"));
  // The front matter's date wins over the name's.
  EXPECT_EQ("dated", ValueIn("_posts/2015-01-02-dated.var", "slug"));
  // The offset is kept as given and gains a colon; the time is not converted to UTC.
  EXPECT_EQ("2015-03-04T10:00:00+01:00", ValueIn("_posts/2015-01-02-dated.var", "date_iso"));
  // A name whose date does not exist keeps its whole name as the slug.
  EXPECT_EQ("2015-02-30-not-a-day", ValueIn("_posts/2015-02-30-not-a-day.var", "slug"));
  // The variable is written even when there is no date, with an empty value: ValueIn would give
  // "(none)" if the line were missing.
  EXPECT_EQ("", ValueIn("_posts/2015-02-30-not-a-day.var", "date_iso"));
}

TEST_F(MdPeers, ASlugKeyIsTakenAndChecked) {
  Put("p/a.md", "---\nslug: my-post.v2\n---\n");
  // The key is written with a capital to show that its case does not matter, and the value to show
  // that letters outside ASCII are allowed.
  Put("p/b.md", "---\nSlug: Über\n---\n");
  const RunResult result = Run({"p", "--list", "p.lst"});
  ASSERT_TRUE(ExitedWith(result, 0)) << result.Err;
  EXPECT_EQ("my-post.v2", ValueIn("p/a.var", "slug"));
  // The literal is in two pieces because "b" and "e" are hex digits, which the escape before them
  // would otherwise take in.
  EXPECT_EQ("\xC3\x9C" "ber", ValueIn("p/b.var", "slug"));
  const std::string text = Read("p/a.var");
  // The first and the last place are the same when there is one such line. That the line exists is
  // shown by the ValueIn check above.
  EXPECT_EQ(text.find("\r\nslug="), text.rfind("\r\nslug=")) << "slug written twice";
  for (const char* bad : {"a/b", "../up", ".hidden", "a b", "a^b", "\"\""}) {
    SCOPED_TRACE(bad);
    Put("q/c.md", std::string("---\nslug: ") + bad + "\n---\n");
    const RunResult refused = Run({"q/c.md"});
    EXPECT_TRUE(ExitedWith(refused, 1));
    EXPECT_NE(std::string::npos, refused.Err.find("q/c.md:2: \"slug\" is not a slug")) << refused.Err;
  }
}

TEST_F(MdPeers, LastmodAndLastModifiedAtAreUpdatedIso) {
  Put("a.md", "---\nlastmod: 2025-01-29T18:15:32.25+05:30\n---\n");
  Put("b.md", "---\nlast_modified_at: 2025-01-29 18:15:32 -0800\n---\n");
  Put("c.md", "x\n");
  ASSERT_TRUE(ExitedWith(Run({"a.md", "b.md", "c.md"}), 0));
  // The fraction .25 is dropped, not rounded into the seconds, and the offset stays. In b.md the
  // blank before the time becomes a T and -0800 becomes -08:00.
  EXPECT_EQ("2025-01-29T18:15:32+05:30", ValueIn("a.var", "updated_iso"));
  EXPECT_EQ("2025-01-29T18:15:32-08:00", ValueIn("b.var", "updated_iso"));
  EXPECT_EQ("", ValueIn("c.var", "updated_iso"));
}

TEST_F(MdPeers, ABadDateNamesTheValueItRead) {
  Put("a.md", "---\nlastmod: 29/01/2025\n---\n");
  const RunResult result = Run({"a.md"});
  EXPECT_TRUE(ExitedWith(result, 1));
  EXPECT_NE(std::string::npos,
            result.Err.find("a.md:2: \"lastmod\" is not an ISO date: \"29/01/2025\""))
      << result.Err;
}

TEST_F(MdPeers, MoreAndJekyllsExcerptSeparatorEndTheSummary) {
  Put("a.md", "First *one*.\n\nSecond.\n\n<!--more-->\n\nRest.\n");
  Put("b.md", "---\nexcerpt_separator: <!--cut-->\n---\nA.\n\nB.\n<!--cut-->\nC.\n");
  Put("c.md", "Only the first.\n\nNot this.\n");
  Put("d.md", "---\nexcerpt_separator: <!--cut-->\n---\nA.\n\n<!--more-->\n\nB.\n");
  ASSERT_TRUE(ExitedWith(Run({"a.md", "b.md", "c.md", "d.md"}), 0));
  // The summary is plain text: the emphasis marks are gone and the two paragraphs are joined by a
  // blank. In b.md the separator follows "B." without an empty line between and still ends the
  // summary.
  EXPECT_EQ("First one. Second.", ValueIn("a.var", "summary"));
  EXPECT_EQ("A. B.", ValueIn("b.var", "summary"));
  // Without a separator the summary is the first paragraph. The same holds for d.md, whose own
  // separator does not occur in its text.
  EXPECT_EQ("Only the first.", ValueIn("c.var", "summary"));
  // Its own separator replaces <!--more-->, which is then an HTML comment like any other.
  EXPECT_EQ("A.", ValueIn("d.var", "summary"));
  // The separator stays in the page as the comment it is.
  EXPECT_NE(std::string::npos, Read("a.var").find("<!--more-->"));
}

TEST_F(MdPeers, TemplateTagsLeftInAPostAreNamedWithTheirLines) {
  Put("p.md", "---\ntitle: T\n---\nSee {% post_url 2014-a %}.\n\n```\n{% raw %}\n```\n"
              "{{< youtube x >}} {% post_url 2014-a %}\n");
  const RunResult result = Run({"p.md"});
  ASSERT_TRUE(ExitedWith(result, 0)) << result.Err;
  EXPECT_EQ(
      "prsloom-md: p.md:4: warning: the template tag {% post_url 2014-a %} stays as text (no "
      "template here expands it)\n"
      "prsloom-md: p.md:9: warning: the template tag {{< youtube x >}} stays as text (no "
      "template here expands it)\n",
      result.Err);
}

// The languages of a blog's code that the peers colour: the definitions of
// those the library lacks come with the program, found beside it.
TEST_F(MdPeers, TheConfigurationAndShellLanguagesOfABlogAreHighlighted) {
  if (!HighlightsCode()) GTEST_SKIP() << "built without code highlighting, or no definitions";
  const std::pair<const char*, const char*> blocks[] = {
      {"yaml", "title: \"A\" # note\ntags: [a, b]\n"},
      {"yml", "a: &x 1\n"},
      {"toml", "[params]\nauthor = 'A'\n"},
      {"markdown", "# Head\n- `code`\n"},
      {"console", "$ ls -l\nfile\n"},
      {"shell-session", "user@host:~$ make\n"},
      {"diff", "--- a\n+++ b\n@@ -1 +1 @@\n-x\n+y\n"},
      {"ini", "[s]\nk = v\n"},
      {"dockerfile", "FROM debian AS base\nRUN make\n"},
  };
  std::string post;
  for (const auto& [language, code] : blocks) {
    post += std::string("```") + language + "\n" + code + "```\n\n";
  }
  Put("p.md", post);
  ASSERT_TRUE(ExitedWith(Run({"p.md"}), 0));
  const std::string text = Read("p.var");
  for (const auto& [language, code] : blocks) {
    SCOPED_TRACE(language);
    // The closing quote and bracket are part of the search, so a language is not found inside a
    // longer name that starts the same way.
    const std::size_t start = text.find(std::string("class=\"language-") + language + "\">");
    ASSERT_NE(std::string::npos, start);
    // Cut at the end of this block, so that a highlighted block further on cannot make the check
    // pass for one that is not.
    const std::string block = text.substr(start, text.find("</pre>", start) - start);
    EXPECT_NE(std::string::npos, block.find("<span class=\"hl-")) << block;
  }
}

TEST_F(MdPeers, AHugoKeyThatIsWrittenHereIsLeftOutWithAWarning) {
  Put("p.md", "+++\ntitle = 'T'\ntoc = true\n+++\n## A\n\n## B\n");
  const RunResult result = Run({"p.md"});
  ASSERT_TRUE(ExitedWith(result, 0));
  EXPECT_EQ(
      "prsloom-md: p.md:3: warning: \"toc\" is a value that prsloom-md writes itself: the front "
      "matter's is left out\n",
      result.Err);
  // The variable still gets a value: the list made from the headings A and B, not the "true" of
  // the front matter.
  EXPECT_NE(std::string::npos, Read("p.var").find("$toc\r\n<ul>"));
}

struct HeldCase {
  const char* why;
  const char* name;
  const char* text;
  // A row with both set stands for a post that nothing holds back, which must be taken in without
  // an option too.
  bool withDrafts, withFuture;  // taken in with --drafts, with --future
};

// The dates lie far in the past or the future, so the outcome does not hang on the day the test
// runs. An expired post comes back with --future, not with --drafts, and the two spellings of the
// expiry key are read alike.
const HeldCase HeldCases[] = {
    {"draft: true", "p/a.md", "---\ndraft: true\n---\n", true, false},
    {"published: false", "p/b.md", "---\npublished: false\n---\n", true, false},
    {"in Jekyll's _drafts", "p/_drafts/c.md", "---\ntitle: C\n---\n", true, false},
    {"dated in the future", "p/d.md", "---\ndate: 2999-01-01\n---\n", false, true},
    {"expired", "p/e.md", "---\nexpiryDate: 2001-01-01T00:00:00Z\n---\n", false, true},
    {"neither: published: true, dated, not expired", "p/f.md",
     "---\npublished: true\ndate: 2001-01-01\nexpirydate: 2999-01-01\n---\n", true, true},
};

TEST_F(MdPeers, DraftsFuturePostsAndExpiredOnesAreLeftOutUnlessAskedFor) {
  for (const HeldCase& c : HeldCases) Put(c.name, c.text);
  // Each run names the column of HeldCase that says what it takes in, as a pointer to member; the
  // run without an option has none.
  const std::vector<std::pair<std::vector<std::string>, bool HeldCase::*>> runs = {
      {{}, nullptr}, {{"--drafts"}, &HeldCase::withDrafts}, {{"--future"}, &HeldCase::withFuture}};
  // The runs share one folder and their order matters. The --drafts run writes a.var, b.var and
  // p/_drafts/c.var, and the --future run after it must take them away again, which the last check
  // of the loop sees.
  for (const auto& [extra, taken] : runs) {
    std::vector<std::string> args = {"p", "--list", "p.lst"};
    args.insert(args.end(), extra.begin(), extra.end());
    SCOPED_TRACE(extra.empty() ? "no option" : extra[0]);
    ASSERT_TRUE(ExitedWith(Run(args), 0));
    const std::string list = Read("p.lst");
    for (const HeldCase& c : HeldCases) {
      SCOPED_TRACE(c.why);
      const bool always = c.withDrafts && c.withFuture;
      // With --drafts, a.md is in by its column, d.md is out, and f.md is in through "always". The
      // null check comes first because a null member pointer must not be applied.
      const bool in = always || (taken != nullptr && c.*taken);
      std::string var = c.name;
      // The names in the table all end in ".md", three characters, so p/_drafts/c.md becomes
      // p/_drafts/c.var, beside its post.
      var.replace(var.size() - 3, 3, ".var");
      EXPECT_EQ(in, list.find(var) != std::string::npos) << list;
      // A post left out leaves no variable file behind from an earlier run.
      EXPECT_EQ(in, Has(var));
    }
  }
}

}  // namespace

}  // namespace prsloom::e2e
