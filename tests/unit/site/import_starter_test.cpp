/*
 * Checks the text edits that fit the starter's files to an imported site: its values, the
 * arguments of the posts command, the page blocks and the feed. Each function takes the text of a
 * file and returns the new text, so no file is touched here. Lines the import has no say in must
 * come back unchanged, with their own line endings.
 */
#include "site/import_starter.h"

#include <gtest/gtest.h>

#include <string>

namespace prsloom {
namespace {

// The title and description hold "^", "~", "&", "<" and a line break, which must not reach a
// values file as they are.
ImportPlan Plan() {
  ImportPlan plan;
  plan.Site.Title = "Hive ^&^ ~Honey~";
  plan.Site.Description = "Two\r\nlines <b>";
  plan.Site.Author = "Ada";
  plan.Site.SiteUrl = "https://hive.example";
  plan.Site.BasePath = "/blog";
  plan.Pattern = "/:year/:slug/";
  return plan;
}

// A name has to match as a whole, so site_name_more stays although it begins with site_name. The
// CR and LF in the description become two blanks, since a line break would end the value early.
// The site's address is SiteUrl, BasePath and a closing slash.
TEST(SiteVar, TheSourcesValuesInTheStartersLines) {
  const std::string starter =
      "; values\r\nsite_name=Bees\r\nsite_tagline=Hives\r\nsite_url=https://b.example/\r\n"
      "site_author=Keepers\r\ntags_link=tags.html\r\nsite_name_more=x\r\n";
  EXPECT_EQ(
      "; values\r\nsite_name=Hive &#94;&amp;&#94; &#126;Honey&#126;\r\nsite_tagline=Two  lines "
      "&lt;b&gt;\r\n"
      "site_url=https://hive.example/blog/\r\nsite_author=Ada\r\ntags_link=tags/"
      "\r\nsite_name_more=x\r\n",
      SiteVar(starter, Plan()));
  // The older names of the same values.
  EXPECT_EQ("name=Hive &#94;&amp;&#94; &#126;Honey&#126;\nurl=https://hive.example/blog/\n",
            SiteVar("name=Bees\nurl=https://b.example/\n", Plan()));
}

// prsloom reads a line holding ":=" as an immediate definition of all that
// stands before it, so a title with one would define no site_name at all.
TEST(SiteVar, AValueHoldingAnImmediateDefinitionStaysOneValue) {
  ImportPlan plan = Plan();
  // The control byte at the end is dropped, and the colon of ":=" is written as a character
  // reference, which a browser shows as the same colon.
  plan.Site.Title = "x:=y\x1A";
  plan.Site.Description = "a := b";
  EXPECT_EQ("site_name=x&#58;=y\r\nsite_tagline=a &#58;= b\r\n",
            SiteVar("site_name=Bees\r\nsite_tagline=Hives\r\n", plan));
}

// An argument and its value stand on lines of their own. The 10 after --paginate is replaced in
// place, "tags" is not added twice, and what the starter lacks goes to the end.
TEST(MarkdownArgs, PatternTaxonomiesPagerAndFuture) {
  ImportPlan plan = Plan();
  plan.Site.Paginate = "5";
  plan.Site.Future = true;
  EXPECT_EQ(
      "posts\n--taxonomy\ntags\n--paginate\n5\n--taxonomy\nseries\n--permalink\n/:year/:slug/"
      "\n--future\n",
      MarkdownArgs("posts\n--taxonomy\ntags\n--paginate\n10\n", plan, {"tags", "series"}));
  // An empty Paginate leaves the starter's 10 alone.
  plan.Site.Paginate.clear();
  plan.Site.Future = false;
  EXPECT_EQ("posts\n--paginate\n10\n--permalink\n/:year/:slug/\n",
            MarkdownArgs("posts\n--paginate\n10\n", plan, {}));
}

// A block runs from %defaults.var to the page.tpl line, and each added page gets a copy with its
// own .var file. With true the starter's about block stays ahead of the copies. With false only
// the listed pages have one, so a list of just pages/about.var gives the starter back.
TEST(AllMak, TheAboutBlockOncePerPage) {
  const std::string starter =
      "@post=posts.lst#post.mak\n; about\n%defaults.var\n%pages/about.var\n%pagestart.var\n"
      "~page.tpl>out/^path^\n~style.tpl>out/style.css\n";
  EXPECT_EQ(
      "@post=posts.lst#post.mak\n; "
      "about\n%defaults.var\n%pages/about.var\n%pagestart.var\n~page.tpl>out/^path^\n"
      "%defaults.var\n%pages/docs/guide.var\n%pagestart.var\n~page.tpl>out/^path^\n~style.tpl>out/"
      "style.css\n",
      AllMak(starter, {"pages/docs/guide.var"}, true));
  EXPECT_EQ(
      "@post=posts.lst#post.mak\n; about\n%defaults.var\n%pages/about.var\n%pagestart.var\n"
      "~page.tpl>out/^path^\n~style.tpl>out/style.css\n",
      AllMak(starter, {"pages/about.var"}, false));
  EXPECT_EQ("~x.tpl>out/x.html\n", AllMak("~x.tpl>out/x.html\n", {"pages/a.var"}, true))
      << "no about block";
}

// The added lines take the CR LF of the feed's line, and a last line without an ending gets one. A
// text without a feed line stays as it is.
TEST(AddFeedCopy, RightAfterTheFeed) {
  EXPECT_EQ(
      "a\r\n~feed.tpl>out/feed.xml\r\n; The feed at its old address "
      "too.\r\n~feed.tpl>out/index.xml\r\nb\n",
      AddFeedCopy("a\r\n~feed.tpl>out/feed.xml\r\nb", "index.xml"));
  EXPECT_EQ("a\n", AddFeedCopy("a\n", "index.xml"));
}

// An output with ^path^ in it has no fixed name and is skipped, as is the line for out/no.html,
// which is commented out by its ";". The last line counts even without a line break.
TEST(FixedOutputs, PagesWithoutReferences) {
  EXPECT_EQ((std::set<std::string>{"feed.xml", "style.css"}),
            FixedOutputs("~feed.tpl>out/feed.xml\r\n~page.tpl>out/^path^\n; "
                         "~x>out/no.html\n~style.tpl>out/style.css"));
  EXPECT_EQ("pages/docs/a.var", VarNameOf("pages/docs/a.markdown"));
}

}  // namespace
}  // namespace prsloom
