// The blog example over 25 generated posts, as a blogger sets it up: dated
// addresses ending in "/", pages of ten, a second taxonomy by one option,
// an old address kept, math, and a title made to break JSON and HTML. The
// pages of the index, the feeds (parsed as Atom by python3), the search index
// (read back by python3's JSON parser), the redirect page and the terms'
// pages must all be where their links say. The errors of addresses and
// terms, a blog with no post yet, and formulas rendered by KaTeX come after.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "md_support.h"

namespace prsloom::e2e {

namespace {

// A title with a backslash, quotes, an end of script and a letter beyond ASCII.
const char* const HardTitle = "C:\\x \"quoted\" </script> caf\xC3\xA9";

std::string TwoDigits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// The body of note 2: math in every construct.
const char* const MathBody =
    "Inline $a_1 * b_2$ and *emphasis $x*y$* and [link $\\alpha$](https://example.org/).\n"
    "\n"
    "- item \\(c \\& d\\)\n"
    "\n"
    "> quoted $\\{q\\}$\n"
    "\n"
    "| cell |\n"
    "|------|\n"
    "| $|v|$ |\n"
    "\n"
    "$$\\int_0^1 x^2\\,dx$$\n"
    "\n"
    "`$not math$` costs $5 and $6.\n";

class BlogFeatures : public testing::Test {
 protected:
  void SetUp() override {
    site_ = temp_.Path + "/blog";
    CopyTree(Md().Examples + "/blog", site_);
    for (const char* post : {"first-inspection", "honey-harvest", "queen-rearing",
                             "swarm-season", "winter-feeding"}) {
      std::remove((site_ + "/posts/" + post + ".md").c_str());
    }
    const char* const tags[] = {"C", "C++", "C#"};
    for (int i = 1; i <= 25; ++i) {
      std::string text = "---\n";
      text += i == 1 ? std::string("title: '") + HardTitle + "'\n"
                     : "title: Note " + std::to_string(i) + "\n";
      text += "date: 2026-03-" + TwoDigits(i) + "\n";
      text += "tags: [" + std::string(tags[i % 3]) + ", notes]\n";
      text += std::string("categories: [") + (i % 2 ? "field" : "workshop") + "]\n";
      if (i == 3) text += "aliases: [/old/note-3/]\n";
      if (i == 4) text += "author: A Guest\nsite_author: Not The Blog\nlink: /elsewhere/\n";
      // Names that the templates could use for what they fill in as they go.
      if (i == 4) text += "updated: 2026-04-01\nentries: x\nitems: x\nurls: x\nfeed_once: x\n";
      text += "---\n";
      text += i == 2 ? MathBody : "Note " + std::to_string(i) + " on brood and frames.\n";
      WriteBytes(site_ + "/posts/note-" + TwoDigits(i) + ".md", text);
    }
    // Addresses ending in "/" and a second taxonomy: lines added to the
    // arguments, and nothing else.
    WriteBytes(site_ + "/prsloom-md.args",
               ReadBytes(site_ + "/prsloom-md.args") +
                   "--permalink\n/:year/:month/:slug/\n--taxonomy\ncategories\n");
    md_ = RunMdIn(site_, {"@prsloom-md.args"});
    if (!(made_ = ExitedWith(md_, 0))) return;
    core_ = RunCoreIn(site_, {});
    made_ = ExitedWith(core_, 0);
  }

  std::string Page(const std::string& name) { return ReadBytes(site_ + "/out/" + name); }

  // Runs `script` with python3 in the blog's folder and gives what it printed.
  std::string Python(const std::string& script) {
    const std::string python = FindOnPath("python3");
    if (python.empty()) return "";
    RunSpec launch;
    launch.Folder = site_;
    launch.Args = {"-c", script};
    const RunResult ran = RunProgramIn(python, launch);
    EXPECT_TRUE(ExitedWith(ran, 0)) << ran.Err;
    return ran.Out;
  }

  TempFolder temp_;
  std::string site_;
  RunResult md_, core_;
  testing::AssertionResult made_ = testing::AssertionFailure();
};

// The pager of a page: its two links and where it says it is.
std::string PagerOf(const std::string& page) {
  const std::size_t start = page.find("<nav class=\"pager\">");
  const std::size_t end = page.find("</nav>", start);
  return start == std::string::npos ? "" : page.substr(start, end - start);
}

TEST_F(BlogFeatures, TheIndexIsThreePagesLinkedBothWays) {
  ASSERT_TRUE(made_) << md_.Err << core_.Out;
  const std::string pages[] = {Page("index.html"), Page("page/2/index.html"),
                               Page("page/3/index.html")};
  EXPECT_FALSE(IsFolder(site_ + "/out/page/4"));
  const char* const pagers[] = {
      "<a rel=\"prev\" href=\"\">Newer posts</a>\n      <span>Page 1 of 3</span>\n      "
      "<a rel=\"next\" href=\"page/2/\">Older posts</a>",
      "<a rel=\"prev\" href=\"../../\">Newer posts</a>\n      <span>Page 2 of 3</span>\n      "
      "<a rel=\"next\" href=\"../../page/3/\">Older posts</a>",
      "<a rel=\"prev\" href=\"../../page/2/\">Newer posts</a>\n      <span>Page 3 of 3</span>\n  "
      "    <a rel=\"next\" href=\"\">Older posts</a>"};
  const std::size_t items[] = {10, 10, 5};
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE("page " + std::to_string(k + 1));
    EXPECT_NE(std::string::npos, PagerOf(pages[k]).find(pagers[k])) << PagerOf(pages[k]);
    std::size_t count = 0;
    for (std::size_t at = 0; (at = pages[k].find("<li><time", at)) != std::string::npos; ++at) {
      ++count;
    }
    EXPECT_EQ(items[k], count);
    // The index has the blog's own title, on every page.
    EXPECT_NE(std::string::npos, pages[k].find("<title>Velmora Bee Notes</title>"));
  }
  // A post on page 2 is linked from there to its dated folder.
  EXPECT_NE(std::string::npos, pages[1].find("<a href=\"../../2026/03/note-15/\">Note 15</a>"));
  EXPECT_NE(std::string::npos, Page("2026/03/note-15/index.html").find("<h1>Note 15</h1>"));
}

TEST_F(BlogFeatures, EveryFeedIsAtomWithRfc3339Dates) {
  ASSERT_TRUE(made_);
  if (FindOnPath("python3").empty()) return SkipOrFailWithout("python3, which parses the feeds,");
  const std::string report = Python(
      "import glob, re, xml.etree.ElementTree as E\n"
      "A = '{http://www.w3.org/2005/Atom}'\n"
      "date = re.compile(r'^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d(Z|[+-]\\d\\d:\\d\\d)$')\n"
      "for name in sorted(glob.glob('out/**/*.xml', recursive=True)):\n"
      "    if name.endswith('sitemap.xml'): continue\n"
      "    feed = E.parse(name).getroot()\n"
      "    assert feed.tag == A + 'feed', feed.tag\n"
      "    for need in ('id', 'title', 'updated', 'author'):\n"
      "        assert feed.find(A + need) is not None, (name, need)\n"
      "    assert date.match(feed.find(A + 'updated').text), name\n"
      "    entries = feed.findall(A + 'entry')\n"
      "    for entry in entries:\n"
      "        for need in ('id', 'title', 'updated', 'link', 'content'):\n"
      "            assert entry.find(A + need) is not None, (name, need)\n"
      "        assert date.match(entry.find(A + 'updated').text), name\n"
      "    self = [l.get('href') for l in feed.findall(A + 'link') if l.get('rel') == 'self']\n"
      "    print(name, len(entries), self[0], feed.find(A + 'author/' + A + 'name').text)\n");
  const std::string url = "https://bees.velmora.example/";
  EXPECT_EQ("out/categories/field/feed.xml 13 " + url + "categories/field/feed.xml Velmora Beekeepers\n"
            "out/categories/workshop/feed.xml 12 " + url + "categories/workshop/feed.xml Velmora Beekeepers\n"
            "out/feed.xml 25 " + url + "feed.xml Velmora Beekeepers\n"
            "out/tags/c-plus-plus/feed.xml 9 " + url + "tags/c-plus-plus/feed.xml Velmora Beekeepers\n"
            "out/tags/c-sharp/feed.xml 8 " + url + "tags/c-sharp/feed.xml Velmora Beekeepers\n"
            "out/tags/c/feed.xml 8 " + url + "tags/c/feed.xml Velmora Beekeepers\n"
            "out/tags/notes/feed.xml 25 " + url + "tags/notes/feed.xml Velmora Beekeepers\n",
            report);
  // Each tag's page links its feed; the whole post is in an entry.
  EXPECT_NE(std::string::npos, Page("tags/c-sharp/index.html").find("<a href=\"../../tags/c-sharp/feed.xml\">Feed</a>"));
  EXPECT_NE(std::string::npos,
            Page("feed.xml").find("<content type=\"html\">&lt;p&gt;Note 25 on brood and frames.&lt;/p&gt;"));
}

TEST_F(BlogFeatures, TheSearchIndexReadsBackByteForByte) {
  ASSERT_TRUE(made_);
  if (FindOnPath("python3").empty()) return SkipOrFailWithout("python3, which reads the index,");
  const std::string read = Python(
      "import json, sys\n"
      "posts = json.load(open('search.json', encoding='utf-8'))\n"
      "last = posts[-1]\n"
      "sys.stdout.buffer.write(('%d|%s|%s|%s|%s|%s\\n' % (len(posts), last['link'], last['date'],\n"
      "    ','.join(last['tags']), last['text'], last['title'])).encode('utf-8'))\n");
  EXPECT_EQ(std::string("25|2026/03/note-01/|2026-03-01T00:00:00Z|C++,notes|Note 1 on brood and frames.|") +
                HardTitle + "\n",
            read);
  // The index stands in the search page as written, and no byte of it starts a
  // template's reference or ends the script.
  const std::string index = ReadBytes(site_ + "/search.json");
  EXPECT_EQ(std::string::npos, index.find("</script>"));
  EXPECT_NE(std::string::npos, Page("search.html").find(index));
}

TEST_F(BlogFeatures, MathComesThroughEveryConstructAsTex) {
  ASSERT_TRUE(made_);
  const std::string page = Page("2026/03/note-02/index.html");
  for (const char* html : {
           "Inline <span class=\"math inline\">a_1 * b_2</span> and <em>emphasis <span "
           "class=\"math inline\">x*y</span></em> and <a href=\"https://example.org/\">link <span "
           "class=\"math inline\">\\alpha</span></a>.",
           "<li>item <span class=\"math inline\">c \\&amp; d</span></li>",
           "<p>quoted <span class=\"math inline\">\\{q\\}</span></p>",
           "<td><span class=\"math inline\">|v|</span></td>",
           "<div class=\"math display\">\\int_0&#94;1 x&#94;2\\,dx</div>",
           "<code>$not math$</code> costs $5 and $6."}) {
    EXPECT_NE(std::string::npos, page.find(html)) << html;
  }
}

TEST_F(BlogFeatures, OldAddressesTermsAndSiteValuesStayApart) {
  ASSERT_TRUE(made_);
  const std::string redirect = Page("old/note-3/index.html");
  EXPECT_NE(std::string::npos,
            redirect.find("<meta http-equiv=\"refresh\" content=\"0; url=../../2026/03/note-03/\">"));
  EXPECT_NE(std::string::npos,
            redirect.find("<link rel=\"canonical\" href=\"https://bees.velmora.example/2026/03/note-03/\">"));
  EXPECT_NE(std::string::npos, redirect.find("<a href=\"../../2026/03/note-03/\">Note 3</a>"));
  // C, C++ and C# are three terms; the second taxonomy has its own pages.
  for (const char* term : {"tags/c/index.html", "tags/c-plus-plus/index.html",
                           "tags/c-sharp/index.html", "categories/index.html",
                           "categories/field/index.html", "categories/workshop/index.html"}) {
    EXPECT_TRUE(Exists(site_ + "/out/" + term)) << term;
  }
  EXPECT_NE(std::string::npos, Page("categories/index.html").find("<h1>Categories</h1>"));
  EXPECT_NE(std::string::npos, Page("2026/03/note-04/index.html")
                                   .find("<a class=\"tag\" href=\"../../../categories/workshop/\">workshop</a>"));
  // A post's "author" and "site_author" change no other page, nor its own footer.
  for (const char* name : {"index.html", "2026/03/note-04/index.html", "2026/03/note-05/index.html",
                           "tags/c/index.html", "search.html", "about.html"}) {
    EXPECT_NE(std::string::npos, Page(name).find("<p>Velmora Beekeepers · ")) << name;
  }
  EXPECT_EQ(std::string::npos, Page("feed.xml").find("Not The Blog"));
  // Nor do the keys named like the values the templates fill in as they go.
  EXPECT_EQ(std::string::npos, Page("feed.xml").find("<updated></updated>"));
  const std::string sitemap = Page("sitemap.xml");
  for (int i = 1; i <= 25; ++i)
    EXPECT_NE(std::string::npos, sitemap.find("/2026/03/note-" + TwoDigits(i) + "/</loc>")) << i;
  // A post's own "link" is named, and its page keeps the address the run gave.
  EXPECT_NE(std::string::npos,
            md_.Err.find("prsloom-md: posts/note-04.md:8: warning: \"link\" is written by prsloom-md"))
      << md_.Err;
  if (Md().Site.empty()) return;
  ASSERT_TRUE(ExitedWith(RunSiteIn(site_, {"build"}), 0));
  const RunResult checked = RunSiteIn(site_, {"check"});
  EXPECT_TRUE(ExitedWith(checked, 0)) << checked.Out << checked.Err;
}

// Fewer posts, fewer pages: the files of the pages and redirects past the
// last are gone after the next run, and the others are as before.
TEST_F(BlogFeatures, FilesOfPagesNoLongerMadeAreRemoved) {
  ASSERT_TRUE(made_);
  ASSERT_TRUE(Exists(site_ + "/posts.pages/3.var"));
  ASSERT_TRUE(Exists(site_ + "/redirects/1.var"));
  ASSERT_TRUE(Exists(site_ + "/tags/notes.pages/3.lst"));
  for (int i = 3; i <= 25; i += i < 10 ? 7 : 1) std::remove((site_ + "/posts/note-" + TwoDigits(i) + ".md").c_str());
  ASSERT_TRUE(ExitedWith(RunMdIn(site_, {"@prsloom-md.args"}), 0));
  EXPECT_EQ("posts.pages/1.var\r\n", ReadBytes(site_ + "/posts.pages.lst"));
  for (const char* gone : {"posts.pages/2.var", "posts.pages/2.lst", "posts.pages/3.var",
                           "redirects/1.var", "tags/notes.pages/2.var", "tags/notes.pages/3.lst"}) {
    EXPECT_FALSE(Exists(site_ + "/" + gone)) << gone;
  }
  EXPECT_TRUE(Exists(site_ + "/posts.pages/1.lst"));
  EXPECT_EQ("", ReadBytes(site_ + "/redirects.lst"));
}

struct StopCase {
  const char* why;
  std::vector<std::pair<std::string, std::string>> posts;
  std::vector<std::string> args;
  std::string err;  // a line that standard error must hold
};

const StopCase StopCases[] = {
    {"two terms of one slug",
     {{"a.md", "---\ntags: [C#]\n---\n"}, {"b.md", "---\ntags: [c-sharp]\n---\n"}},
     {},
     "b.md:2: the tags term \"c-sharp\" has the slug \"c-sharp\" of the term \"C#\" of a.md: two "
     "terms cannot share a page"},
    {"an alias on a post's page",
     {{"a.md", "---\ndate: 2026-01-02\n---\n"}, {"b.md", "---\naliases: [/a.html]\n---\n"}},
     {},
     "prsloom-md: a.md and an alias of b.md would both be a.html"},
    {"an alias on a term's page",
     {{"a.md", "---\ntags: [x]\nredirect_from: /tag-x.html\n---\n"}},
     {},
     "prsloom-md: the page of the tags term \"x\" and an alias of a.md would both be tag-x.html"},
    {"a way out of the pages", {{"a.md", "---\npermalink: /../../etc/:slug/\n---\n"}}, {},
     "a.md:2: \"permalink\" the address \"../../etc/a/index.html\" has an empty, \".\" or \"..\" "
     "part"},
    {"a file name's date is a date: only the other post lacks one",
     {{"2014-12-17-welcome.md", "---\ntitle: W\n---\n"}, {"b.md", "---\ntitle: B\n---\n"}},
     {"--permalink", "/:year/:month/:slug/"},
     "prsloom-md: b.md: the address pattern \"/:year/:month/:slug/\" needs a date"},
    {"a dated pattern for a post without a date", {{"a.md", "---\ntitle: A\n---\n"}},
     {"--permalink", "/:year/:slug/"},
     "prsloom-md: a.md: the address pattern \"/:year/:slug/\" needs a date, for :year (see "
     "--permalink)"},
};

TEST(BlogAddresses, ErrorsNameBothSidesAndWriteNothing) {
  for (const StopCase& c : StopCases) {
    SCOPED_TRACE(c.why);
    TempFolder temp;
    for (const auto& [name, text] : c.posts) WriteBytes(temp.Path + "/" + name, text);
    std::vector<std::string> args = {"--list", "posts.lst", "--taxonomy", "tags", "--pages", "out"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    for (const auto& post : c.posts) args.push_back(post.first);
    const RunResult run = RunMdIn(temp.Path, args);
    EXPECT_TRUE(ExitedWith(run, 1));
    EXPECT_NE(std::string::npos, run.Err.find(c.err)) << run.Err;
    EXPECT_FALSE(Exists(temp.Path + "/posts.lst"));
    EXPECT_FALSE(Exists(temp.Path + "/out"));
  }
}

// A folder of an address that is a link is never written through.
TEST(BlogAddresses, AFolderThatIsALinkIsRefused) {
  TempFolder temp;
  WriteBytes(temp.Path + "/a.md", "---\npermalink: /away/a/\n---\n");
  ASSERT_EQ(0, ::mkdir((temp.Path + "/out").c_str(), 0777));
  ASSERT_EQ(0, ::mkdir((temp.Path + "/elsewhere").c_str(), 0777));
  ASSERT_EQ(0, ::symlink("../elsewhere", (temp.Path + "/out/away").c_str()));
  const RunResult run = RunMdIn(temp.Path, {"--list", "posts.lst", "--pages", "out", "a.md"});
  EXPECT_TRUE(ExitedWith(run, 1));
  EXPECT_NE(std::string::npos, run.Err.find("out/away/a: a part of it is a link or no folder")) << run.Err;
  EXPECT_FALSE(Exists(temp.Path + "/elsewhere/a"));
}

TEST(StarterBlog, BuildsWithNoPostYet) {
  TempFolder temp;
  const std::string site = temp.Path + "/blog";
  CopyTree(Md().Examples + "/blog", site);
  for (const char* post : {"first-inspection", "honey-harvest", "queen-rearing", "swarm-season",
                           "winter-feeding"}) {
    std::remove((site + "/posts/" + post + ".md").c_str());
  }
  ASSERT_TRUE(ExitedWith(RunMdIn(site, {"@prsloom-md.args"}), 0));
  const RunResult core = RunCoreIn(site, {});
  ASSERT_TRUE(ExitedWith(core, 0)) << core.Out;
  const std::string index = ReadBytes(site + "/out/index.html");
  EXPECT_NE(std::string::npos, index.find("<p class=\"none\">No posts yet.</p>"));
  EXPECT_NE(std::string::npos, index.find("<title>Velmora Bee Notes</title>"));
  EXPECT_EQ(std::string::npos, index.find("<li>"));
  EXPECT_NE(std::string::npos, ReadBytes(site + "/out/feed.xml").find("<updated>1970-01-01T00:00:00Z</updated>"));
}

// What a feed entry holds: the whole body, or the summary, escaped once more
// for <content type="html">; a summary in the front matter wins, and a change
// of it reaches the entry on a run whose body is unchanged.
TEST(FeedContent, FullOrSummary) {
  TempFolder temp;
  WriteBytes(temp.Path + "/a.md", "---\ntitle: A\n---\nFirst & *second*.\n\nMore.\n");
  ASSERT_TRUE(ExitedWith(RunMdIn(temp.Path, {"--feed-content", "full", "a.md"}), 0));
  EXPECT_NE(std::string::npos,
            ReadBytes(temp.Path + "/a.var")
                .find("$feed_content\r\n&lt;p&gt;First &amp;amp; &lt;em&gt;second&lt;/em&gt;.&lt;/p&gt;\r\n"
                      "&lt;p&gt;More.&lt;/p&gt;\r\n$\r\n"));
  ASSERT_TRUE(ExitedWith(RunMdIn(temp.Path, {"--feed-content", "summary", "a.md"}), 0));
  EXPECT_NE(std::string::npos, ReadBytes(temp.Path + "/a.var")
                                   .find("$feed_content\r\n&lt;p&gt;First &amp;amp; second.&lt;/p&gt;\r\n$\r\n"));
  WriteBytes(temp.Path + "/a.md", "---\ntitle: A\nsummary: Mine <3\n---\nFirst & *second*.\n\nMore.\n");
  ASSERT_TRUE(ExitedWith(RunMdIn(temp.Path, {"--feed-content", "summary", "a.md"}), 0));
  const std::string var = ReadBytes(temp.Path + "/a.var");
  EXPECT_NE(std::string::npos, var.find("$feed_content\r\n&lt;p&gt;Mine &amp;lt;3&lt;/p&gt;\r\n$\r\n"));
  // An entry's date: the last change, else the date, else the epoch, never empty.
  EXPECT_NE(std::string::npos, var.find("\r\nfeed_updated=1970-01-01T00:00:00Z\r\n"));
  WriteBytes(temp.Path + "/b.md", "---\ndate: 2026-01-02\nlastmod: 2026-02-03 10:00\n---\nB\n");
  WriteBytes(temp.Path + "/c.md", "---\ndate: 2026-01-02\n---\nC\n");
  ASSERT_TRUE(ExitedWith(RunMdIn(temp.Path, {"--feed-content", "full", "b.md", "c.md"}), 0));
  EXPECT_NE(std::string::npos, ReadBytes(temp.Path + "/b.var").find("\r\nfeed_updated=2026-02-03T10:00:00Z\r\n"));
  EXPECT_NE(std::string::npos, ReadBytes(temp.Path + "/c.var").find("\r\nfeed_updated=2026-01-02T00:00:00Z\r\n"));
}

// --math katex: one process renders every formula; one it refuses is named
// with its file and line and stays as TeX.
TEST(MathKatex, RendersAtBuildTimeAndNamesAFormulaItRefuses) {
  if (FindOnPath("node").empty() || !Exists("/usr/share/nodejs/katex/package.json")) {
    return SkipOrFailWithout("node and Debian's katex");
  }
  TempFolder temp;
  WriteBytes(temp.Path + "/a.md", "---\ntitle: A\n---\nFirst $E = mc^2$.\n\nThen $\\frac{1$ broken.\n");
  const RunResult run = RunMdIn(temp.Path, {"--math", "katex", "a.md"});
  ASSERT_TRUE(ExitedWith(run, 0)) << run.Err;
  EXPECT_NE(std::string::npos, run.Err.find("prsloom-md: a.md:6: the formula stays as TeX: KaTeX parse error"))
      << run.Err;
  const std::string var = ReadBytes(temp.Path + "/a.var");
  EXPECT_NE(std::string::npos, var.find("<span class=\"math inline\"><span class=\"katex\">"));
  EXPECT_NE(std::string::npos, var.find("<span class=\"math inline\">\\frac{1</span>"));
}

}  // namespace

}  // namespace prsloom::e2e
