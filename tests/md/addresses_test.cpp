/*
 * Table-driven checks of how page addresses are worked out and how a long list is cut into pages.
 * An address carries three strings that must agree: the file's path, the link to it and the
 * relative way back up to the root. The early tests feed patterns, names and aliases to the
 * functions that can refuse or reshape their input. The later ones build on addresses already
 * made, numbering further pages after a first one, and end with the exact bytes of the files
 * written for each page. Nothing here touches the disk.
 */
#include "md/addresses.h"

#include <gtest/gtest.h>

#include "md/pagination.h"

namespace prsloom {

namespace {

// Filled by position: year, month, day, slug, title, section. Rows that write their own values
// inline rely on the same order.
const AddressValues Bees{"2026", "05", "09", "bees", "Bees & Wax!", "posts"};

struct PatternCase {
  const char* why;
  std::string pattern;
  AddressValues values;
  std::string path, link, root;  // path empty: an error
};

// The root has one "../" for each folder in the path: news/2026/05/09/bees/ is five deep, so five.
// An empty section just drops out of the path, while an empty year is an error. A token must match
// as a whole name, so ":slugs" stays literal text.
const PatternCase PatternCases[] = {
    {"flat by slug", ":slug.html", Bees, "bees.html", "bees.html", ""},
    {"a trailing slash is a folder", "/news/:year/:month/:day/:slug/", Bees,
     "news/2026/05/09/bees/index.html", "news/2026/05/09/bees/", "../../../../../"},
    {"no extension gets .html", "/:year/:slug", Bees, "2026/bees.html", "2026/bees.html", "../"},
    {"title is its slug", "/:title/", Bees, "bees-wax/index.html", "bees-wax/", "../"},
    {"section", "/:section/:slug/", Bees, "posts/bees/index.html", "posts/bees/", "../../"},
    {"an empty section closes up", "/:section/:slug/", {"", "", "", "a", "", ""},
     "a/index.html", "a/", "../"},
    {"not a token", "/:slugs/", Bees, ":slugs/index.html", ":slugs/", "../"},
    {"a date token without a date", "/:year/:slug/", {"", "", "", "a", "", ""}, "", "", ""},
    {"no way up", "/../:slug.html", Bees, "", "", ""},
    {"no backslash", "/a\\b/:slug/", Bees, "", "", ""},
};

TEST(AddressOf, Patterns) {
  for (const PatternCase& c : PatternCases) {
    SCOPED_TRACE(c.why);
    // Fresh for each row, so that a message from an earlier row cannot satisfy the check for a
    // non-empty error.
    std::string error;
    const std::optional<Address> address = AddressOf(c.pattern, c.values, error);
    if (c.path.empty()) {
      EXPECT_FALSE(address);
      EXPECT_FALSE(error.empty());
      continue;
    }
    // Stops the whole test on failure, because the lines below dereference the address.
    ASSERT_TRUE(address) << error;
    EXPECT_EQ(c.path, address->Path);
    EXPECT_EQ(c.link, address->Link);
    EXPECT_EQ(c.root, address->Root);
  }
}

struct SlugCase {
  std::string name, slug;
};

TEST(UrlSlugOf, DistinctTermsGetDistinctSlugs) {
  // The signs in "C++" and "C#" are spelled out, since dropping them would give all three
  // languages the slug "c". Letters beyond ASCII keep their form and case, and a name with nothing
  // usable gives an empty slug.
  const SlugCase cases[] = {{"C", "c"},
                            {"C++", "c-plus-plus"},
                            {"C#", "c-sharp"},
                            {"F# and C#", "f-sharp-and-c-sharp"},
                            {"Bees & Wax!", "bees-wax"},
                            {"snake_case", "snake-case"},
                            {"  --Spaced--  out ", "spaced-out"},
                            {"Ünïcode “quoted”", "Ünïcode-quoted"},
                            {"!!!", ""}};
  for (const SlugCase& c : cases) EXPECT_EQ(c.slug, UrlSlugOf(c.name)) << c.name;
}

TEST(AliasAddressOf, OldAddresses) {
  // An alias without .html becomes a folder with an index.html, unlike a pattern, where
  // "/:year/:slug" gains .html. Only the last part counts: the dot in "a.b" changes nothing.
  const std::pair<std::string, std::string> cases[] = {
      {"/old/", "old/index.html"},
      {"/2014/12/17/welcome", "2014/12/17/welcome/index.html"},
      {"/old.html", "old.html"},
      {"news/a.b/c", "news/a.b/c/index.html"},
      {"/", "index.html"}};
  for (const auto& [alias, path] : cases) {
    std::string error;
    const std::optional<Address> address = AliasAddressOf(alias, error);
    ASSERT_TRUE(address) << alias << ": " << error;
    EXPECT_EQ(path, address->Path) << alias;
  }
  std::string error;
  EXPECT_FALSE(AliasAddressOf("/a/../../etc/x.html", error));
  EXPECT_FALSE(AliasAddressOf("/a//b.html", error));
}

TEST(ListPageAddress, FollowsTheFirstPage) {
  // The flag picks folder addresses (true) or flat files (false). In a folder, page 2 goes under
  // page/2/; flat, the number goes before the extension, as in index-2.html.
  const Address index = AddressOfPath("index.html", true);
  EXPECT_EQ("", index.Link);
  EXPECT_EQ("page/2/index.html", ListPageAddress(index, 2, true).Path);
  EXPECT_EQ("page/2/", ListPageAddress(index, 2, true).Link);
  const Address tag = TermAddress("tags", "c-plus-plus", true);
  EXPECT_EQ("tags/c-plus-plus/page/3/index.html", ListPageAddress(tag, 3, true).Path);
  EXPECT_EQ("index-2.html", ListPageAddress(AddressOfPath("index.html", false), 2, false).Path);
  EXPECT_EQ("tag-c-3.html", ListPageAddress(TermAddress("tags", "c", false), 3, false).Path);
}

TEST(TermAddress, PrettyOrFlat) {
  EXPECT_EQ("tags/c/index.html", TermAddress("tags", "c", true).Path);
  EXPECT_EQ("tags/c/feed.xml", TermFeedAddress("tags", "c", true).Path);
  EXPECT_EQ("tag-c.html", TermAddress("tags", "c", false).Path);
  EXPECT_EQ("tag-c.xml", TermFeedAddress("tags", "c", false).Path);
  EXPECT_EQ("category-x.html", TermAddress("categories", "x", false).Path);
  EXPECT_EQ("tags.html", TaxonomyAddress("tags", false).Path);
  EXPECT_EQ("tags/", TaxonomyAddress("tags", true).Link);
  // Flat names use the singular, hence tag-c.html. "categories" turns its "ies" into "y", but
  // "class" keeps its double s. The first pair spells out the type that the bare braces after it
  // take.
  for (const auto& [key, singular] : {std::pair{"tags", "tag"}, {"categories", "category"},
                                      {"class", "class"}, {"topic", "topic"}}) {
    EXPECT_EQ(singular, SingularOf(key));
  }
}

// The files of a list of 25 cut into pages of 10.
TEST(PageFiles, ThreePagesLinkedBothWays) {
  std::vector<std::string> entries;
  for (int i = 1; i <= 25; ++i) entries.push_back("posts/p" + std::to_string(i) + ".var");
  const std::vector<OutputFile> files =
      PageFiles("posts.lst", entries, 10, AddressOfPath("index.html", true), true);
  // Three pages give a .var and a .lst each, then the list of pages comes last: 3 * 2 + 1 = 7.
  // Page n's .var is therefore at index 2(n - 1), with its .lst right after.
  ASSERT_EQ(7u, files.size());
  EXPECT_EQ("posts.pages.lst", files.back().Name);
  EXPECT_EQ("posts.pages/1.var\r\nposts.pages/2.var\r\nposts.pages/3.var\r\n", files.back().Bytes);
  EXPECT_EQ("posts.pages/2.var", files[2].Name);
  EXPECT_EQ(
      "; Written by prsloom-md: page 2 of posts.lst; edits here are lost at its next run.\r\n"
      "page_number=2\r\npage_count=3\r\npage_list=posts.pages/2.lst\r\n"
      "page_path=page/2/index.html\r\npage_link=page/2/\r\npage_root=../../\r\n"
      "prev_link=../../\r\nnext_link=../../page/3/\r\nfirst_link=../../\r\n"
      "last_link=../../page/3/\r\n",
      files[2].Bytes);
  EXPECT_EQ("posts.pages/3.lst", files[5].Name);
  EXPECT_EQ("posts/p21.var\r\nposts/p22.var\r\nposts/p23.var\r\nposts/p24.var\r\nposts/p25.var\r\n",
            files[5].Bytes);
  // An empty value means there is no such page. The first page's own link is empty too, so from
  // page 1 it is written "./" to stay distinct from a missing one.
  EXPECT_NE(std::string::npos, files[0].Bytes.find("prev_link=\r\nnext_link=page/2/\r\n"
                                                   "first_link=./\r\n"));
  EXPECT_NE(std::string::npos, files[4].Bytes.find("next_link=\r\n"));
}

TEST(PageFiles, AnEmptyListHasOnePage) {
  const std::vector<OutputFile> files =
      PageFiles("tags/c.lst", {}, 10, TermAddress("tags", "c", false), false);
  // With no entries there is still one page, with an empty .lst, at the unnumbered address of the
  // list itself.
  ASSERT_EQ(3u, files.size());
  EXPECT_EQ("tags/c.pages/1.lst", files[1].Name);
  EXPECT_EQ("", files[1].Bytes);
  EXPECT_EQ("tags/c.pages.lst", files[2].Name);
  EXPECT_NE(std::string::npos, files[0].Bytes.find("page_count=1\r\n"));
  EXPECT_NE(std::string::npos, files[0].Bytes.find("page_path=tag-c.html\r\n"));
}

}  // namespace

}  // namespace prsloom
