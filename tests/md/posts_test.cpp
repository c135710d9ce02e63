// What prsloom-md makes of a blog's posts, run as a child in a fresh folder:
// front matter in, variable files and lists out, byte for byte. Each case is
// one or more runs over the same folder; after each, the named files must
// hold exactly the given bytes, and the files named as gone must be gone.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "md_support.h"

namespace prsloom::e2e {

namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

// One run of the program with the state of the folder before and after it. Later steps build on
// what earlier ones left: the draft case needs the p/b.var of its first run to show that the
// second removes it.
struct Step {
  Files put;                      // written before the run
  // These are Markdown sources in each case of the table, not variable files. A .var file listed
  // in `gone` must therefore have been removed by the program itself.
  std::vector<std::string> drop;  // removed before the run
  // Paths are relative to the case's folder, as the child runs there. The source names in the
  // expected files, such as p/c.md, thus stay the same wherever the temporary folder lies.
  std::vector<std::string> args;  // of prsloom-md
  // Names just the files a case is about, and may be empty when a run only prepares the next one.
  // The lists under tags/of follow the post's own order of terms, wax-raw before bees for c.md,
  // while tags.lst has bees first.
  Files want;                     // exact bytes after it
  // A variable file goes when the post its first line names is gone from the folder being run.
  // With p/b.md removed, a run over p drops p/b.var but keeps p/keep.var, whose first line names a
  // source elsewhere, and p/mine.var in the draft case, which has no such line. The q/c.var of a
  // deleted q/c.md also stays, since neither the run over p nor the one over p/a.md covers q.
  std::vector<std::string> gone;  // files that must not exist after it
};

struct PostsCase {
  const char* why;
  // When set and the library is absent, the case is passed over before its folder is made, and the
  // cases after it still run.
  bool highlights;  // needs the highlighting library and its language definitions
  std::vector<Step> steps;
};

// One name=text line of a variable file, with the text as it stands there, already escaped: a
// caret in a summary is written here as &#94;. Lists of these are vectors because the order of the
// lines is part of the bytes compared.
struct Value {
  std::string Name, Text;
};

// A variable file as prsloom-md writes it: the values every post has, then
// `keys`, then the table of contents and the body.
std::string VarOf(const std::string& source, const std::vector<Value>& values,
                  const std::vector<Value>& keys, const std::string& toc, const std::string& body) {
  std::string text =
      "; Written by prsloom-md from " + source + "; edits here are lost at its next run.\r\n";
  // The caller gives the values in file order. updated_iso must not be among them, as the loop
  // adds it right after date_display, and a list without date_display would get none.
  for (const Value& value : values) {
    text += value.Name + "=" + value.Text + "\r\n";
    // Every post has an updated_iso after its dates, empty without lastmod.
    if (value.Name == "date_display") text += "updated_iso=\r\n";
  }
  // These follow the order of the program's output, not of the post: about.md has list above tags,
  // yet tags=x is expected before list=false. The items of a list are joined by a comma and a
  // blank, so "Wax, raw" and "bees" give "Wax, raw, bees".
  for (const Value& key : keys) text += key.Name + "=" + key.Text + "\r\n";
  // A line with only $ closes each block, so toc and body must be empty or end with their own line
  // break. The expected bodies show a code line of a lone $ as &#36;, which cannot be taken for
  // that end.
  return text + "$toc\r\n" + toc + "$\r\n$body\r\n" + body + "$\r\n";
}

// The values of a short post without dates, from a run without --list. Such a run writes no prev,
// next or link lines, so a case that passes --list has to spell out its values instead.
std::vector<Value> Plain(const std::string& slug, const std::string& source,
                         const std::string& summary, const std::string& words) {
  return {{"slug", slug},           {"source", source}, {"summary", summary}, {"words", words},
          {"reading_minutes", "1"}, {"date_iso", ""},   {"date_display", ""}};
}

// The variable file of one taxonomy term, where `count` is the number of listed posts that carry
// it. `name` is the spelling in the first of those posts: a.md says Bees and the later ones bees,
// so the call is for slug "bees", name "Bees" and 3.
std::string TermVar(const std::string& key, const std::string& slug, const std::string& name,
                    int count) {
  return "; Written by prsloom-md for the " + key + " term " + slug +
         "; edits here are lost at its next run.\r\nterm=" + name + "\r\nterm_slug=" + slug +
         "\r\nterm_count=" + std::to_string(count) + "\r\n";
}

// `count` words "w", one blank apart.
std::string Words(int count) {
  std::string words = "w";
  // Starts at 1 because the first word is already there, which also keeps blanks off both ends: 3
  // gives "w w w". A count below 1 would still give one word.
  for (int i = 1; i < count; ++i) words += " w";
  return words;
}

// Lists run from the newest post to the oldest, so for c.md prev is the newer b and next the older
// d. Sources end their lines with \n, but the files written are expected with \r\n. Word counts
// cover the text without the # of heading links: the five headings of a.md make 8, and 231 words
// with a paragraph of two make 233, which is 2 minutes. The default contents list takes headings
// of levels 2 and 3, and a post with a single heading gets none.
const PostsCase PostsCases[] = {
    {"three ways to write a list, and a taxonomy of them",
     false,
     {{{{"p/a.md", "---\ndate: 2024-03-01\ntags: Bees, Spring time\n---\n"},
        {"p/b.md", "---\ndate: 2024-02-01\ntags: [bees, \"wax, raw\"]\n---\n"},
        {"p/c.md", "---\ndate: 2024-01-01\ntags:\n  - Wax, raw\n  - 'bees'\n---\n"},
        {"p/d.md", "---\ndate: 2023-01-01\n---\n"}},
       {},
       {"p", "--list", "p.lst", "--taxonomy", "tags"},
       {{"p.lst", "p/a.var\r\np/b.var\r\np/c.var\r\np/d.var\r\n"},
        {"tags.lst", "bees\r\nspring-time\r\nwax-raw\r\n"},
        {"tags/bees.var", TermVar("tags", "bees", "Bees", 3)},
        {"tags/bees.lst", "p/a.var\r\np/b.var\r\np/c.var\r\n"},
        {"tags/spring-time.var", TermVar("tags", "spring-time", "Spring time", 1)},
        {"tags/spring-time.lst", "p/a.var\r\n"},
        {"tags/wax-raw.var", TermVar("tags", "wax-raw", "wax, raw", 2)},
        {"tags/wax-raw.lst", "p/b.var\r\np/c.var\r\n"},
        {"tags/of/a.lst", "bees\r\nspring-time\r\n"},
        {"tags/of/b.lst", "bees\r\nwax-raw\r\n"},
        {"tags/of/c.lst", "wax-raw\r\nbees\r\n"},
        {"tags/of/d.lst", ""},
        {"p/c.var", VarOf("p/c.md",
                          {{"slug", "c"},
                           {"source", "p/c.md"},
                           {"summary", ""},
                           {"prev", "b"},
                           {"next", "d"},
                           {"prev_link", "<a rel=\"prev\" href=\"b.html\">b</a>"},
                           {"next_link", "<a rel=\"next\" href=\"d.html\">d</a>"},
                           {"words", "0"},
                           {"reading_minutes", "1"},
                           {"date_iso", "2024-01-01T00:00:00Z"},
                           {"date_display", "1 January 2024"}},
                          {{"date", "2024-01-01"}, {"tags", "Wax, raw, bees"}}, "", "")}},
       {}}}},
    {"two taxonomies side by side, keys in any case",
     false,
     {{{{"p/a.md", "---\nTags: x\nseries: [Bees 101]\n---\n"}, {"p/b.md", "---\ntags: X, y\n---\n"}},
       {},
       {"p", "--list", "lists/p.lst", "--taxonomy", "tags", "--taxonomy", "series"},
       {{"lists/tags.lst", "x\r\ny\r\n"},
        {"lists/tags/x.var", TermVar("tags", "x", "x", 2)},
        {"lists/tags/x.lst", "p/a.var\r\np/b.var\r\n"},
        {"lists/series.lst", "bees-101\r\n"},
        {"lists/series/bees-101.lst", "p/a.var\r\n"},
        {"lists/series/of/a.lst", "bees-101\r\n"},
        {"lists/series/of/b.lst", ""}},
       {}}}},
    {"a draft is left out, and the variable file it had is removed",
     false,
     {{{{"p/a.md", "---\ndate: 2024-01-01\n---\nA\n"},
        {"p/b.md", "---\ndate: 2024-02-01\n---\nB\n"},
        {"p/mine.var", "; made by hand\r\nx=1\r\n"}},
       {},
       {"p", "--list", "p.lst"},
       {{"p.lst", "p/b.var\r\np/a.var\r\n"}},
       {}},
      {{{"p/b.md", "---\ndate: 2024-02-01\ndraft: true\n---\nB\n"}},
       {},
       {"p", "--list", "p.lst"},
       {{"p.lst", "p/a.var\r\n"}, {"p/mine.var", "; made by hand\r\nx=1\r\n"}},
       {"p/b.var"}},
      {{}, {}, {"p", "--list", "p.lst", "--drafts"}, {{"p.lst", "p/b.var\r\np/a.var\r\n"}}, {}}}},
    {"a post that is gone takes its variable file along, and only in the folder of the run",
     false,
     {{{{"p/a.md", "A\n"}, {"p/b.md", "B\n"}, {"q/c.md", "C\n"}}, {}, {"p", "q/c.md"}, {}, {}},
      {{{"p/keep.var",
         "; Written by prsloom-md from elsewhere/keep.md; edits here are lost at "
         "its next run.\r\n"}},
       {"p/b.md", "q/c.md"},
       {"p"},
       {{"p/keep.var",
         "; Written by prsloom-md from elsewhere/keep.md; edits here are lost at "
         "its next run.\r\n"}},
       {"p/b.var"}},
      {{},
       {},
       {"p/a.md"},
       {{"q/c.var", VarOf("q/c.md", Plain("c", "q/c.md", "C", "1"), {}, "", "<p>C</p>\r\n")}},
       {}}}},
    {"a post gone from a folder below takes its variable file along",
     false,
     {{{{"p/a.md", "A\n"}, {"p/sub/b.md", "B\n"}, {"p/sub/deeper/c.md", "C\n"}}, {}, {"p"}, {}, {}},
      {{}, {"p/sub/b.md", "p/sub/deeper/c.md"}, {"p"}, {}, {"p/sub/b.var", "p/sub/deeper/c.var"}}}},
    {"a folder become a page bundle: the variable file of its post that is gone goes too",
     false,
     {{{{"p/a.md", "A\n"}, {"p/bun/x.md", "X\n"}}, {}, {"p"}, {}, {}},
      {{{"p/bun/index.md", "Bun\n"}}, {"p/bun/x.md"}, {"p"}, {}, {"p/bun/x.var"}}}},
    {"summary, reading time and dates from the front matter",
     false,
     {{{{"a.md", "---\ntitle: T\nsummary: Set ^by^ hand\ndate: 2024-02-29T09:05+01:00\n---\n" +
                     Words(231) + "\n\nFirst paragraph.\n"}},
       {},
       {"--date-format", "%A %-d %b %Y, %H:%M", "a.md"},
       {{"a.var", VarOf("a.md",
                        {{"slug", "a"},
                         {"source", "a.md"},
                         {"summary", "Set &#94;by&#94; hand"},
                         {"words", "233"},
                         {"reading_minutes", "2"},
                         {"date_iso", "2024-02-29T09:05:00+01:00"},
                         {"date_display", "Thursday 29 Feb 2024, 09:05"}},
                        {{"title", "T"}, {"date", "2024-02-29T09:05+01:00"}}, "",
                        "<p>" + Words(231) + "</p>\r\n<p>First paragraph.</p>\r\n")}},
       {}}}},
    {"a page kept out of the list and the taxonomy, still converted",
     false,
     {{{{"p/about.md", "---\nlist: false\ntags: x\n---\nAbout\n"},
        {"p/a.md", "---\ntags: x\n---\n"}},
       {},
       {"p", "--list", "p.lst", "--taxonomy", "tags"},
       {{"p.lst", "p/a.var\r\n"},
        {"tags/x.lst", "p/a.var\r\n"},
        {"tags/of/about.lst", ""},
        {"p/about.var", VarOf("p/about.md",
                              {{"slug", "about"},
                               {"source", "p/about.md"},
                               {"summary", "About"},
                               {"prev", ""},
                               {"next", ""},
                               {"prev_link", ""},
                               {"next_link", ""},
                               {"words", "1"},
                               {"reading_minutes", "1"},
                               {"date_iso", ""},
                               {"date_display", ""}},
                              {{"tags", "x"}, {"list", "false"}}, "", "<p>About</p>\r\n")}},
       {}}}},
    {"headings get GitHub's ids, repeats numbered, and a table of contents",
     false,
     {{{{"a.md",
         "# Top\n\n## Hello, World!\n\n### Why *this*?\n\n## Hello, World!\n\n#### Deep\n"}},
       {},
       {"a.md"},
       {{"a.var", VarOf("a.md", Plain("a", "a.md", "", "8"), {},
                        "<ul>\r\n<li><a href=\"#hello-world\">Hello, World!</a>\r\n<ul>\r\n"
                        "<li><a href=\"#why-this\">Why this?</a></li>\r\n</ul>\r\n</li>\r\n"
                        "<li><a href=\"#hello-world-1\">Hello, World!</a></li>\r\n</ul>\r\n",
                        "<h1 id=\"top\">Top<a class=\"anchor\" href=\"#top\">#</a></h1>\r\n"
                        "<h2 id=\"hello-world\">Hello, World!<a class=\"anchor\" "
                        "href=\"#hello-world\">#</a></h2>\r\n"
                        "<h3 id=\"why-this\">Why <em>this</em>?<a class=\"anchor\" "
                        "href=\"#why-this\">#</a></h3>\r\n"
                        "<h2 id=\"hello-world-1\">Hello, World!<a class=\"anchor\" "
                        "href=\"#hello-world-1\">#</a></h2>\r\n"
                        "<h4 id=\"deep\">Deep<a class=\"anchor\" href=\"#deep\">#</a></h4>\r\n")}},
       {}},
      {{{"b.md", "## Only one\n"}},
       {},
       {"--toc-levels", "4", "a.md", "b.md"},
       {{"b.var",
         VarOf(
             "b.md", Plain("b", "b.md", "", "2"), {}, "",
             "<h2 id=\"only-one\">Only one<a class=\"anchor\" href=\"#only-one\">#</a></h2>\r\n")}},
       {}}}},
    {"footnotes and smart punctuation are the library's",
     false,
     {{{{"a.md", "\"Hi\" -- it's[^n].\n\n[^n]: Note.\n"}},
       {},
       {"--smart", "a.md"},
       {{"a.var",
         VarOf("a.md",
               Plain("a", "a.md", "\xE2\x80\x9CHi\xE2\x80\x9D \xE2\x80\x93 it\xE2\x80\x99s.", "4"),
               {}, "",
               "<p>\xE2\x80\x9CHi\xE2\x80\x9D \xE2\x80\x93 it\xE2\x80\x99s<sup "
               "class=\"footnote-ref\">"
               "<a href=\"#fn-n\" id=\"fnref-n\" data-footnote-ref>1</a></sup>.</p>\r\n"
               "<section class=\"footnotes\" data-footnotes>\r\n<ol>\r\n<li id=\"fn-n\">\r\n"
               "<p>Note. <a href=\"#fnref-n\" class=\"footnote-backref\" data-footnote-backref "
               "aria-label=\"Back to content\">\xE2\x86\xA9</a></p>\r\n"
               "</li>\r\n</ol>\r\n</section>\r\n")}},
       {}}}},
    {"code in a language nobody knows stays plain, carets, tildes and a lone $ kept",
     false,
     {{{{"a.md", "```klingon x\nqa^pla~\n$\n```\n"}},
       {},
       {"a.md"},
       {{"a.var", VarOf("a.md", Plain("a", "a.md", "", "2"), {}, "",
                        "<pre><code class=\"language-klingon\">qa&#94;pla&#126;\r\n&#36;\r\n"
                        "</code></pre>\r\n")}},
       {}}}},
    {"code in a known language is highlighted with classes, its text kept",
     true,
     {{{{"a.md", "```sh\necho \"^x~\" # a & b\n$\n```\n"}},
       {},
       {"a.md"},
       {{"a.var",
         VarOf("a.md", Plain("a", "a.md", "", "7"), {}, "",
               "<pre><code class=\"language-sh\">echo "
               "<span class=\"hl-string\">&quot;&#94;x&#126;&quot;</span> "
               "<span class=\"hl-comment\"># a &amp; b</span>\r\n&#36;\r\n</code></pre>\r\n")}},
       {}},
      {{},
       {},
       {"--no-highlight", "a.md"},
       {{"a.var", VarOf("a.md", Plain("a", "a.md", "", "7"), {}, "",
                        "<pre><code class=\"language-sh\">echo &quot;&#94;x&#126;&quot; # a &amp; "
                        "b\r\n&#36;\r\n</code></pre>\r\n")}},
       {}}}},
};

// Takes each case through its steps in order: write, remove, run, then compare. Wrong bytes or a
// file left behind are noted and the test goes on, so one pass shows every such difference; a
// failed run ends it.
TEST(Posts, FrontMatterInVariableFilesAndListsOut) {
  const bool highlights = HighlightsCode();
  for (const PostsCase& c : PostsCases) {
    SCOPED_TRACE(c.why);
    if (c.highlights && !highlights) {
      SkipOrFailWithout("code highlighting (libsource-highlight-dev and its language files)");
      continue;
    }
    // Made once per case, outside the loop over its steps: the steps have to share the folder,
    // while no case may see the files of another.
    TempFolder temp;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE("run " + std::to_string(i + 1));
      const Step& step = c.steps[i];
      // Writing comes first and replaces a file of the same name, which is how the draft case
      // turns the p/b.md of its first run into a draft for the second.
      for (const auto& [name, bytes] : step.put) WriteBytes(temp.Path + "/" + name, bytes);
      for (const std::string& name : step.drop) std::remove((temp.Path + "/" + name).c_str());
      const RunResult result = RunMdIn(temp.Path, step.args);
      // Fatal, because after a failed run the files would be missing or left from the step before,
      // and comparing them would only hide the real message, which is printed here.
      ASSERT_TRUE(ExitedWith(result, 0)) << result.Err;
      // A successful run must print nothing on either stream, so even a warning fails the case.
      // Code in an unknown language, for one, has to pass without a word.
      EXPECT_EQ("", result.Out + result.Err);
      for (const auto& [name, bytes] : step.want) {
        // Adds the file's name to the case and run traced above, since one run may have over ten
        // files to compare.
        SCOPED_TRACE(name);
        EXPECT_TRUE(SameBytes(bytes, ReadBytes(temp.Path + "/" + name)));
      }
      for (const std::string& name : step.gone)
        EXPECT_FALSE(Exists(temp.Path + "/" + name)) << name;
    }
  }
}

}  // namespace

}  // namespace prsloom::e2e
