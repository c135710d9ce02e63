// The blog example, built with prsloom-site build --clean, over a stale page
// (without prsloom-site, as its README says by hand: prsloom-md with the
// site's argument file, then prsloom). Every page, variable file and list must be the
// recorded bytes (so the draft is left out); the feed and the sitemap must
// parse as XML, and a browser must show a post's carets, tildes and lone
// dollar line as the Markdown has them. tests/browser/blog.test.mjs clicks
// through a tag page and a post.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "md_support.h"

namespace prsloom::e2e {

namespace {

class Blog : public testing::Test {
 protected:
  void SetUp() override {
    CopyTree(Md().Examples + "/blog", temp_.Path);
    source_ = ListTree(temp_.Path);
    if (!Md().Site.empty()) {
      // The clean must take a page that no post makes any more.
      WriteBytes(Out("old-post.html"), "<p>gone</p>");
      made_ = ExitedWith(RunSiteIn(temp_.Path, {"build", "--clean"}), 0);
      if (!made_) return;
      // prsloom's log, as the site command keeps it for its check.
      core_.Out = ReadBytes(temp_.Path + "/" + SiteLog);
      return;
    }
    made_ = ExitedWith(RunMdIn(temp_.Path, {"@prsloom-md.args"}), 0);
    if (!made_) return;
    core_ = RunCoreIn(temp_.Path, {});
    made_ = ExitedWith(core_, 0);
  }

  std::string Out(const std::string& name) { return temp_.Path + "/out/" + name; }

  static constexpr const char* SiteLog = ".prsloom-site.log";

  TempFolder temp_;
  Tree source_;
  RunResult core_;
  testing::AssertionResult made_ = testing::AssertionFailure();
};

TEST_F(Blog, IsBuiltWithTheSiteCommand) {
  if (Md().Site.empty()) return SkipOrFailWithout("prsloom-site (libgumbo-dev)");
  ASSERT_TRUE(made_);
  const RunResult checked = RunSiteIn(temp_.Path, {"check", "--orphans"});
  EXPECT_TRUE(ExitedWith(checked, 0)) << checked.Err;
}

TEST_F(Blog, BuildsEveryPageAsRecorded) {
  ASSERT_TRUE(made_);
  // The recorded pages hold highlighted code.
  if (!HighlightsCode()) return SkipOrFailWithout("code highlighting (libsource-highlight-dev)");
  const std::string expected = Paths().ExpectedExamples + "/expect";
  EXPECT_TRUE(SameBytes(ReadBytes(expected + "/stdout"), core_.Out));
  EXPECT_EQ("", core_.Err);
  Tree want = Overlay(source_, ListTree(expected + "/files"));
  if (!Md().Site.empty()) want[SiteLog] = ReadBytes(expected + "/stdout");
  // The converter's cache holds hashes that change with its version: it is
  // there, and the rest is as recorded.
  Tree got = ListTree(temp_.Path);
  EXPECT_EQ(1u, got.erase(".posts.lst.prsloom-md-cache"));
  EXPECT_TRUE(SameTree(want, got));
}

TEST_F(Blog, TheFeedAndTheSitemapAreWellFormed) {
  ASSERT_TRUE(made_);
  const std::string python = FindOnPath("python3");
  if (python.empty()) return SkipOrFailWithout("python3, which parses the feed,");
  RunSpec launch;
  launch.Folder = temp_.Path;
  launch.Args = {"-c",
                 "import sys, xml.dom.minidom as m\n"
                 "d = m.parse('out/feed.xml').documentElement\n"
                 "assert d.namespaceURI == 'http://www.w3.org/2005/Atom', d.namespaceURI\n"
                 "for e in d.getElementsByTagName('entry'):\n"
                 "    print(e.getElementsByTagName('title')[0].firstChild.data)\n"
                 "s = m.parse('out/sitemap.xml').documentElement\n"
                 "assert s.namespaceURI == 'http://www.sitemaps.org/schemas/sitemap/0.9'\n"
                 "print(len(s.getElementsByTagName('loc')), 'addresses')\n"};
  const RunResult parsed = RunProgramIn(python, launch);
  ASSERT_TRUE(ExitedWith(parsed, 0)) << parsed.Err;
  EXPECT_EQ(
      "Feeding for the winter\nHoney & wax, by the numbers\nSwarm season: a checklist\n"
      "First inspection of the year\n15 addresses\n",
      parsed.Out);
}

// The blog's style sheet holds the one for highlighted code as printed.
TEST_F(Blog, TheStyleSheetHoldsTheOneForCode) {
  ASSERT_TRUE(made_);
  const RunResult sheet = RunMdIn(temp_.Path, {"--style-sheet"});
  ASSERT_TRUE(ExitedWith(sheet, 0));
  EXPECT_NE(std::string::npos, ReadBytes(Out("style.css")).find(sheet.Out));
}

TEST_F(Blog, ABrowserShowsThePostAsWritten) {
  ASSERT_TRUE(made_);
  const std::string chromium = FindOnPath("chromium");
  if (chromium.empty()) return SkipOrFailWithout("chromium, the browser of this test,");
  RunSpec launch;
  launch.Folder = temp_.Path;
  launch.Args = {"--headless",
                 "--disable-gpu",
                 "--no-first-run",
                 "--disable-background-networking",
                 "--disable-component-update",
                 "--disable-sync",
                 "--user-data-dir=" + temp_.Path + "/browser"};
  // Chromium's sandbox refuses to start as root; a user keeps it.
  if (::geteuid() == 0) launch.Args.push_back("--no-sandbox");
  launch.Args.push_back("--dump-dom");
  launch.Args.push_back("file://" + Out("honey-harvest.html"));
  launch.TimeoutSeconds = 60;
  const RunResult shown = RunProgramIn(chromium, launch);
  ASSERT_TRUE(ExitedWith(shown, 0)) << shown.Err;
  EXPECT_NE(std::string::npos,
            shown.Out.find("<pre><code>label \"Velmora honey\" ~ 454 g\n$\n</code></pre>"))
      << shown.Out;
  EXPECT_NE(std::string::npos, shown.Out.find("<code>^price^ per jar</code>"));
  EXPECT_NE(std::string::npos, shown.Out.find("A caret (^), a tilde (~) and a dollar sign"));
  EXPECT_NE(std::string::npos, shown.Out.find("<a rel=\"prev\" href=\"winter-feeding.html\">"));
}

}  // namespace

}  // namespace prsloom::e2e
