/*
 * Pins the addresses that posts get from a permalink pattern, first under the Jekyll and Hugo
 * rules of the old site, then under the blog's own pattern, and the file name and root prefix that
 * follow from a finished address. Frost() gives the common facts of a post, and tests alter their
 * own copy of them. Cases that need no altered facts stand in tables, where SCOPED_TRACE names the
 * failing row. Patterns here mostly begin with a slash, while the built addresses have none.
 */
#include "site/import_address.h"

#include <gtest/gtest.h>

#include <string>

namespace prsloom {
namespace {

// Leaves SlugKey, Categories and Folder unset, so a test that needs one sets it itself. Month and
// day are text with their zero, and FileSlug keeps its capitals, so that a case can show which
// tokens change them.
PostFacts Frost() {
  PostFacts facts;
  facts.Year = "2025";
  facts.Month = "03";
  facts.Day = "02";
  facts.FileSlug = "First-Frost";
  facts.Title = "First frost, and \"quiet\" hives!";
  return facts;
}

struct AddressCase {
  const char* why;
  std::string pattern, want;
};

// These rows run without categories, so ":categories" vanishes together with its slash. In 2025
// the 2nd of March is day 31 + 28 + 2 = 61, written as 061. ":title" keeps the capitals of the
// file name, ":slug" lowers them.
const AddressCase JekyllCases[] = {
    {"the date style", "/:categories/:year/:month/:day/:title:output_ext",
     "2025/03/02/First-Frost.html"},
    {"pretty", "/:categories/:year/:month/:day/:title/", "2025/03/02/First-Frost/"},
    {"none", "/:categories/:title:output_ext", "First-Frost.html"},
    {"numbers without their zero, the day of the year", "/:short_year/:i_month/:i_day/:y_day/:slug",
     "25/3/2/061/first-frost"},
    {"text around tokens stays", "/blog/:year-:month/:title.html", "blog/2025-03/First-Frost.html"},
};

TEST(JekyllAddress, Cases) {
  for (const AddressCase& c : JekyllCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.want, JekyllAddress(c.pattern, Frost()));
  }
}

// Each category becomes a folder of its own, in the given order and in lower case, and SlugKey
// takes the place of the file's slug in ":title".
TEST(JekyllAddress, CategoriesAndTheSlugKey) {
  PostFacts facts = Frost();
  facts.Categories = {"News", "hives"};
  facts.SlugKey = "frost";
  EXPECT_EQ("news/hives/2025/03/02/frost.html",
            JekyllAddress("/:categories/:year/:month/:day/:title:output_ext", facts));
}

// One set of facts and one site are changed along the way, so the order of the steps matters: a
// SlugKey set once holds for the checks after it.
TEST(HugoAddress, Cases) {
  SourceSite site;
  site.Kind = SourceKind::Hugo;
  PostFacts facts = Frost();
  facts.Folder = "posts/2025";
  // With no pattern the address is the folder and the file name in lower case, closed by a slash.
  EXPECT_EQ("posts/2025/first-frost/", HugoAddress("", facts, site));
  // Hugo drops the punctuation of a title but "." "_" "-" "#" "+" "~", and makes each run of blanks
  // one "-".
  EXPECT_EQ("2025/03/first-frost-and-quiet-hives/",
            HugoAddress("/:year/:month/:title/", facts, site));
  // Without a SlugKey, ":slug" comes from the title: two blanks give one "-", and the UTF-8 bytes
  // pass unchanged. ":section" takes just the first folder of "posts/2025", ":sections" the whole
  // path.
  facts.Title = "It's C++  and C#, \xc3\xa9t\xc3\xa9!";
  EXPECT_EQ("posts/its-c++-and-c#-\xc3\xa9t\xc3\xa9/",
            HugoAddress("/:section/:slug/", facts, site));
  EXPECT_EQ("posts/2025/first-frost/", HugoAddress("/:sections/:filename/", facts, site));
  facts.SlugKey = "cold";
  EXPECT_EQ("posts/cold/", HugoAddress("/:section/:slug/", facts, site));
  EXPECT_EQ("cold/", HugoAddress("/:slugorfilename/", facts, site));
  // UglyUrls swaps the closing slash for ".html", so "posts/2025/cold/" becomes
  // "posts/2025/cold.html".
  site.UglyUrls = true;
  EXPECT_EQ("posts/2025/cold.html", HugoAddress("", facts, site));
}

struct PatternCase {
  const char* why;
  SourceKind kind;
  std::string permalink, want;
  bool noted;
};

// Categories drop out and ":title" turns into ":slug". One token without a counterpart gives up
// the whole pattern for the default of that kind of site, and only then is a reason handed back.
const PatternCase PatternCases[] = {
    {"Jekyll's date style", SourceKind::Jekyll, "/:categories/:year/:month/:day/:title:output_ext",
     "/:year/:month/:day/:slug.html", false},
    {"Jekyll's pretty style", SourceKind::Jekyll, "/:categories/:year/:month/:day/:title/",
     "/:year/:month/:day/:slug/", false},
    {"a token with no counterpart: the date style", SourceKind::Jekyll,
     "/:year/W:week/:short_day/:title/", "/:year/:month/:day/:slug.html", true},
    {"Hugo's default", SourceKind::Hugo, "", "/posts/:slug/", false},
    {"Hugo's sections and titles", SourceKind::Hugo, "/:sections/:year/:title/",
     "/posts/:year/:slug/", false},
    {"Hugo's month name has no counterpart", SourceKind::Hugo, "/:year/:monthname/:slug/",
     "/posts/:slug/", true},
};

TEST(BlogPattern, Cases) {
  for (const PatternCase& c : PatternCases) {
    SCOPED_TRACE(c.why);
    SourceSite site;
    site.Kind = c.kind;
    site.Permalink = c.permalink;
    std::string why;
    EXPECT_EQ(c.want, BlogPattern(site, &why));
    EXPECT_EQ(c.noted, !why.empty()) << why;
  }
}

TEST(BlogAddress, ASlugKeyWinsAndAFileGetsHtml) {
  PostFacts facts = Frost();
  EXPECT_EQ("2025/03/02/First-Frost/", BlogAddress("/:year/:month/:day/:slug/", facts));
  EXPECT_EQ("2025/First-Frost.html", BlogAddress("/:year/:slug", facts));
  facts.SlugKey = "cold";
  EXPECT_EQ("posts/cold.html", BlogAddress("/posts/:slug.html", facts));
}

// An empty address or a closing slash means index.html, and a last part without an extension gets
// ".html". The root prefix has one "../" for each folder: two for "2025/03/x.html", three for
// "2025/03/x/".
TEST(FileOfAddress, FoldersAndBareNames) {
  EXPECT_EQ("index.html", FileOfAddress(""));
  EXPECT_EQ("a/b/index.html", FileOfAddress("/a/b/"));
  EXPECT_EQ("a/b.html", FileOfAddress("a/b"));
  EXPECT_EQ("a.b/c.xml", FileOfAddress("a.b/c.xml"));
  EXPECT_EQ("", RootPrefixOf("about.html"));
  EXPECT_EQ("../../", RootPrefixOf("2025/03/x.html"));
  EXPECT_EQ("../../../", RootPrefixOf("2025/03/x/"));
}

// A run of punctuation and blanks becomes one "-" between words and nothing at the ends, while "_"
// and non-ASCII bytes stay. A text of punctuation alone leaves an empty slug.
TEST(AddressSlug, Cases) {
  EXPECT_EQ("hello-world", AddressSlug("Hello, World!"));
  EXPECT_EQ("c-go", AddressSlug("  C++ & Go  "));
  EXPECT_EQ("caf\xc3\xa9_bar", AddressSlug("Caf\xc3\xa9_Bar"));
  EXPECT_EQ("", AddressSlug("!!!"));
}

}  // namespace
}  // namespace prsloom
