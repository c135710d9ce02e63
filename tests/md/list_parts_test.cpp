#include "md/list_parts.h"

#include <gtest/gtest.h>

#include <map>

namespace prsloom {

namespace {

std::map<std::string, std::string> ByName(const std::vector<OutputFile>& files) {
  std::map<std::string, std::string> named;
  for (const OutputFile& file : files) named[file.Name] = file.Bytes;
  return named;
}

TEST(BalancedParts, TheHeaviestFirstIntoTheLightestPart) {
  const struct {
    std::vector<std::size_t> weights;
    std::size_t parts;
    std::vector<std::size_t> want;
  } cases[] = {
      {{5, 3, 3, 2, 1}, 2, {0, 1, 1, 0, 1}},  // sums 7 and 7
      {{1, 1, 1, 1, 1}, 3, {0, 1, 2, 0, 1}},  // a tie goes to the first part
      {{1, 9, 1}, 2, {1, 0, 1}},
      {{4, 4}, 5, {0, 1}},                    // more parts than items: some stay empty
      {{0, 0, 7}, 2, {1, 1, 0}},
      {{}, 3, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.want, BalancedParts(c.weights, c.parts));
}

TEST(ListPartFiles, ConsecutiveSharesTheFirstOnesLonger) {
  EXPECT_EQ((std::map<std::string, std::string>{{"posts.parts/1.lst", "a\r\nb\r\n"},
                                                 {"posts.parts/2.lst", "c\r\nd\r\n"},
                                                 {"posts.parts/3.lst", "e\r\n"}}),
            ByName(ListPartFiles("posts.lst", {"a", "b", "c", "d", "e"}, 3)));
  EXPECT_EQ((std::map<std::string, std::string>{{"site/p.x.parts/1.lst", "a\r\n"},
                                                 {"site/p.x.parts/2.lst", ""}}),
            ByName(ListPartFiles("site/p.x.lst", {"a"}, 2)));
  EXPECT_EQ("posts.parts/", PartsFolderOf("posts"));
  EXPECT_EQ("a.b/list.parts/", PartsFolderOf("a.b/list"));
}

// A taxonomy's terms in shares by their posts, each share in the order of
// KEY.lst, and a variable file per share that names it as the terms.
TEST(TaxonomyFiles, PartsShareTheTermsByTheirPosts) {
  const std::vector<TaxonomyPost> posts = {
      {"a.md", "posts/a.var", "a", {"Bees", "wax"}, 3, true},
      {"b.md", "posts/b.var", "b", {"bees", "honey"}, 3, true},
      {"c.md", "posts/c.var", "c", {"Bees", "Wax", "honey"}, 3, true},
      {"d.md", "posts/d.var", "d", {"queen"}, 3, false},  // kept out of the lists
  };
  TaxonomyStyle style;
  style.Addresses = true;
  style.Parts = 2;
  const auto files = ByName(TaxonomyFiles("tags", "site/", posts, style));
  EXPECT_EQ("bees\r\nhoney\r\nwax\r\n", files.at("site/tags.lst"));
  // bees has 3 posts, honey and wax 2 each: bees, then honey, then wax.
  EXPECT_EQ("bees\r\n", files.at("site/tags.parts/1.lst"));
  EXPECT_EQ("honey\r\nwax\r\n", files.at("site/tags.parts/2.lst"));
  const std::string& share = files.at("site/tags.parts/2.var");
  EXPECT_NE(std::string::npos, share.find("\r\ntaxonomy_terms=site/tags.parts/2.lst\r\n")) << share;
  EXPECT_NE(std::string::npos, share.find("\r\ntaxonomy_folder=site/tags\r\n")) << share;
  // The rest of the taxonomy's values are those of its own file.
  std::string whole = files.at("site/tags.taxonomy.var");
  whole.replace(whole.find("site/tags.lst"), 13, "site/tags.parts/2.lst");
  EXPECT_EQ(whole, share);
  // Without parts, no share.
  style.Parts = 0;
  EXPECT_EQ(0u, ByName(TaxonomyFiles("tags", "site/", posts, style)).count("site/tags.parts/1.lst"));
}

}  // namespace

}  // namespace prsloom
