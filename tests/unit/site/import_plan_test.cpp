/*
 * Builds small source sites on disk and checks the plan made for importing them: what becomes a
 * post or a page, what is copied or left out, and which addresses change. A test lays down files
 * with Write, which also records their names, then calls Plan once the list is complete. The files
 * must really exist, because titles, dates and permalinks come from their front matter. Where the
 * old and the new address of a post differ, the plan must add a key that redirects the old one.
 */
#include "site/import_plan.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace prsloom {
namespace {

// A source site in a fresh temporary folder, removed at the end.
class PlanTest : public testing::Test {
 protected:
  // mkdtemp replaces the X's in the buffer it is given, so the folder's real name is known only
  // after the call.
  void SetUp() override {
    std::string name = (std::filesystem::temp_directory_path() / "prsloom-plan-XXXXXX").string();
    ASSERT_NE(nullptr, mkdtemp(name.data()));
    top_ = name;
  }
  void TearDown() override { std::filesystem::remove_all(top_); }

  void Write(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(top_ + "/" + path).parent_path());
    std::ofstream(top_ + "/" + path, std::ios::binary) << bytes;
    files_.push_back(path);
  }

  // The names in braces stand for pages the blog makes itself, and a source document that would
  // land on one is left out. EXPECT is used because a fatal assertion of GoogleTest cannot stand
  // in a function that returns a value.
  ImportPlan Plan(const SourceSite& site) {
    const Result<HeldFolder> source = OpenSourceFolder(top_);
    EXPECT_TRUE(source.Ok()) << source.Failure.Reason;
    return PlanImport(site, files_, source.Value, {"index.html", "feed.xml", "search.html"});
  }

  // The pointer leads into plan.Docs, so the plan must outlive it. When nothing matches the result
  // is null, and callers stop with ASSERT_NE before using it.
  const ImportDoc* Doc(const ImportPlan& plan, const std::string& source) {
    for (const ImportDoc& doc : plan.Docs)
      if (doc.Source == source) return &doc;
    ADD_FAILURE() << "no document " << source;
    return nullptr;
  }

  std::string top_;
  std::vector<std::string> files_;
};

TEST_F(PlanTest, HugoPostsAreTheSectionOfMostPages) {
  SourceSite site;
  site.Kind = SourceKind::Hugo;
  // No main section is named, so the pages are counted: "post" has two, "notes" only c.md, as
  // _index.md is no document. The pattern listed for "post" therefore becomes the blog's, with
  // ":title" turned into ":slug".
  site.SectionPatterns = {{"post", "/:year/:title/"}};
  Write("content/post/a.md", "---\ntitle: Alpha Beta\ndate: 2024-05-06\n---\nA");
  Write("content/post/b/index.md", "---\ntitle: B\ndate: 2024-05-07\n---\n![](x.png)");
  Write("content/post/b/x.png", "png");
  Write("content/notes/c.md", "---\ntitle: C\n---\nC");
  Write("content/notes/_index.md", "---\ntitle: Notes\n---\n");
  Write("content/stray.png", "png");
  const ImportPlan plan = Plan(site);
  EXPECT_EQ("/:year/:slug/", plan.Pattern);
  ASSERT_EQ(3u, plan.Docs.size());
  const ImportDoc* a = Doc(plan, "content/post/a.md");
  ASSERT_NE(nullptr, a);
  EXPECT_EQ(DocKind::Post, a->Kind);
  EXPECT_EQ("posts/a.md", a->Target);
  // The old address is made from the title, "Alpha Beta", the new one from the file name, "a".
  // They differ, so the post gets an alias; the post b has "b" either way and needs none.
  EXPECT_EQ("2024/alpha-beta/", a->OldAddress);
  EXPECT_EQ("2024/a/", a->NewAddress);
  ASSERT_EQ(1u, a->Keys.size());
  EXPECT_EQ("aliases", a->Keys[0].Key);
  const ImportDoc* b = Doc(plan, "content/post/b/index.md");
  ASSERT_NE(nullptr, b);
  EXPECT_EQ("posts/b/index.md", b->Target);
  EXPECT_EQ("2024/b/", b->NewAddress);
  EXPECT_TRUE(b->Keys.empty());
  const ImportDoc* c = Doc(plan, "content/notes/c.md");
  ASSERT_NE(nullptr, c);
  EXPECT_EQ(DocKind::Page, c->Kind);
  EXPECT_EQ("notes/c/", c->NewAddress);
  ASSERT_EQ(1u, plan.Copies.size());
  // The picture follows its post to the new address, so the relative link "x.png" in the body
  // still leads to it.
  EXPECT_EQ("static/2024/b/x.png", plan.Copies[0].Target);
  EXPECT_EQ("../../", RootPrefixOf(a->NewAddress));
  EXPECT_EQ("2024/b/", plan.Context.Paths.at("b"));
  // These are notes/_index.md and stray.png, which belongs to no page.
  EXPECT_EQ(2u, plan.LeftOut.size());
}

TEST_F(PlanTest, JekyllFilesByWhatTheyHold) {
  SourceSite site;
  site.Kind = SourceKind::Jekyll;
  site.Permalink = "/:categories/:year/:month/:day/:title:output_ext";
  site.Taxonomies = {"tags"};
  Write("_posts/2024-05-06-alpha.md", "---\ntitle: Alpha\n---\nA");
  // The date in the front matter wins over the one in the file name, so this post lies under
  // 2024/06/01.
  Write("_posts/2024-05-07-beta.md",
        "---\ntitle: B\ndate: 2024-06-01 10:00:00 +0200\ncategory: News\n---\nB");
  Write("docs/guide.md", "---\ntitle: Guide\n---\nG");
  Write("docs/plain.md", "No front matter: a static file.");
  Write("feed.xml", "---\n---\n<feed/>");
  Write("search.md", "---\npermalink: /search.html\n---\n");
  Write("index.md", "---\nlayout: home\n---\n");
  Write("_data/menu.yml", "- a\n");
  Write("_data/old.tsv", "a\tb\n");
  Write("_posts/notes.md", "---\ntitle: Undated\n---\n");
  const ImportPlan plan = Plan(site);
  EXPECT_EQ("/:year/:month/:day/:slug.html", plan.Pattern);
  ASSERT_EQ(3u, plan.Docs.size()) << plan.LeftOut.size();
  const ImportDoc* alpha = Doc(plan, "_posts/2024-05-06-alpha.md");
  ASSERT_NE(nullptr, alpha);
  EXPECT_EQ("2024/05/06/alpha.html", alpha->NewAddress);
  // Without a category the old pattern gives the same address as the new one.
  EXPECT_EQ(alpha->OldAddress, alpha->NewAddress);
  const ImportDoc* beta = Doc(plan, "_posts/2024-05-07-beta.md");
  ASSERT_NE(nullptr, beta);
  EXPECT_EQ("news/2024/06/01/beta.html", beta->OldAddress);
  EXPECT_EQ("2024/06/01/beta.html", beta->NewAddress);
  // The old address begins with the category "news", for which the new pattern has no place, so a
  // redirect is added. The single "category" of the source is also carried over under the key
  // "categories".
  ASSERT_EQ(2u, beta->Keys.size());
  EXPECT_EQ("categories", beta->Keys[0].Key);
  EXPECT_EQ("redirect_from", beta->Keys[1].Key);
  EXPECT_EQ(std::vector<std::string>{"/news/2024/06/01/beta.html"}, beta->Keys[1].Items);
  const ImportDoc* guide = Doc(plan, "docs/guide.md");
  ASSERT_NE(nullptr, guide);
  EXPECT_EQ("docs/guide.html", guide->NewAddress);
  EXPECT_EQ("pages/docs/guide.md", guide->Target);
  // A data file goes to the blog's data/, whose lists each build makes.
  ASSERT_EQ(2u, plan.Copies.size());
  // menu.yml was written after plain.md yet comes first: the copies do not follow the order of the
  // Write calls.
  EXPECT_EQ("data/menu.yml", plan.Copies[0].Target);
  EXPECT_TRUE(plan.Copies[0].Data);
  EXPECT_EQ("static/docs/plain.md", plan.Copies[1].Target);
  EXPECT_FALSE(plan.Copies[1].Data);
  // Posts are looked up by file name without its extension, other documents by their path in the
  // source.
  EXPECT_EQ("2024/05/06/alpha.html", plan.Context.Posts.at("2024-05-06-alpha"));
  EXPECT_EQ("docs/guide.html", plan.Context.Paths.at("docs/guide.md"));
  // feed.xml, search.md (the blog's own search page), index.md, a data file
  // of a kind that is not read and the post without a date in its name
  // (Jekyll makes none of it) left out.
  EXPECT_EQ(5u, plan.LeftOut.size());
  EXPECT_TRUE(plan.Problems.empty());
}

// The pattern holds no date, so the different days do not keep the two posts apart and both become
// alpha.html. The plan is still returned, with the clash reported as a problem.
TEST_F(PlanTest, TwoPostsAtOneAddressAreAProblemNamingBoth) {
  SourceSite site;
  site.Kind = SourceKind::Jekyll;
  site.Permalink = "/:categories/:title:output_ext";
  Write("_posts/2024-05-06-alpha.md", "---\ntitle: A\n---\n");
  Write("news/_posts/2024-07-01-alpha.md", "---\ntitle: B\n---\n");
  const ImportPlan plan = Plan(site);
  ASSERT_EQ(1u, plan.Problems.size());
  EXPECT_EQ(
      "news/_posts/2024-07-01-alpha.md: its address alpha.html is that of "
      "_posts/2024-05-06-alpha.md too: "
      "give one of them a slug: or a permalink:",
      plan.Problems[0]);
}

}  // namespace
}  // namespace prsloom
