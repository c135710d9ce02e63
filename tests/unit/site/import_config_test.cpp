/*
 * Feeds small configurations of Jekyll and Hugo through the YAML and TOML readers and checks the
 * SourceSite made from them. Both kinds of site must end in the same terms: an address without a
 * closing slash, a base path that is empty or begins with a slash, and a full permalink pattern.
 * Each kind has one test with its values given and one for defaults and other spellings.
 */
#include "site/import_config.h"

#include <gtest/gtest.h>

#include <string>

#include "formats/toml_reader.h"
#include "formats/yaml_reader.h"

namespace prsloom {
namespace {

// A text that cannot be read fails the test but does not stop it, so later failures may only
// follow from this one.
DocNode Yaml(const std::string& text) {
  DocNode node;
  DocError error;
  EXPECT_TRUE(ReadYaml(text, node, error)) << error.Message;
  return node;
}

DocNode Toml(const std::string& text) {
  DocNode node;
  DocError error;
  EXPECT_TRUE(ReadToml(text, node, error)) << error.Message;
  return node;
}

TEST(JekyllSite, ValuesComeOverInTheBlogsTerms) {
  // The keys are matched whatever their case, as "Tagline" shows. "blog/" becomes "/blog" and the
  // url loses its last slash, so the two join without a doubled slash. The style name "pretty" is
  // spelled out as its pattern.
  const SourceSite site =
      JekyllSite(Yaml("title: \"Hive & Honey\"\nTagline: Notes\nauthor:\n  name: Ada\n  email: "
                      "a@x\nurl: https://hive.example/\n"
                      "baseurl: blog/\npermalink: pretty\nfuture: true\ntheme: minima\n"));
  EXPECT_EQ("Hive & Honey", site.Title);
  EXPECT_EQ("Notes", site.Description);
  EXPECT_EQ("Ada", site.Author);
  EXPECT_EQ("https://hive.example", site.SiteUrl);
  EXPECT_EQ("/blog", site.BasePath);
  EXPECT_EQ("/:categories/:year/:month/:day/:title/", site.Permalink);
  EXPECT_TRUE(site.Future);
  // The theme is not carried over, which the user learns from a note.
  ASSERT_EQ(1u, site.Notes.size());
  EXPECT_NE(std::string::npos, site.Notes[0].find("theme"));
}

TEST(JekyllSite, DefaultsAndAnAuthorByName) {
  const SourceSite site = JekyllSite(Yaml("author: Ada\n"));
  EXPECT_EQ("Ada", site.Author);
  EXPECT_EQ("", site.SiteUrl);
  EXPECT_EQ("", site.BasePath);
  EXPECT_EQ("/:categories/:year/:month/:day/:title:output_ext", site.Permalink);
  EXPECT_EQ(std::vector<std::string>{"tags"}, site.Taxonomies);
}

TEST(HugoSite, ValuesComeOverInTheBlogsTerms) {
  // The one baseURL is split into the host part and "/log". The pattern is the one listed for the
  // main section, here "notes", and the taxonomies are named by their values, so "tag = 'tags'"
  // gives "tags".
  const SourceSite site = HugoSite(Toml(
      "baseURL = 'https://orchard.example/log/'\ntitle = 'Orchard'\nuglyURLs = true\n"
      "[params]\ndescription = 'Trees'\nmainSections = ['notes']\n[params.author]\nname = 'Bo'\n"
      "[permalinks.page]\nnotes = '/:year/:title/'\n[taxonomies]\ntag = 'tags'\nseries = "
      "'series'\n"));
  EXPECT_EQ("Orchard", site.Title);
  EXPECT_EQ("Trees", site.Description);
  EXPECT_EQ("Bo", site.Author);
  EXPECT_EQ("https://orchard.example", site.SiteUrl);
  EXPECT_EQ("/log", site.BasePath);
  EXPECT_EQ("notes", site.MainSection);
  EXPECT_EQ("/:year/:title/", site.Permalink);
  EXPECT_TRUE(site.UglyUrls);
  EXPECT_EQ((std::vector<std::string>{"tags", "series"}), site.Taxonomies);
}

TEST(HugoSite, DefaultsAndTheOlderForms) {
  // Here the author is a plain value at the top and the pattern stands directly under
  // [permalinks]. It is found because the main section falls back to "posts".
  const SourceSite site = HugoSite(
      Toml("baseurl = 'https://o.example'\nauthor = 'Bo'\n[permalinks]\nposts = '/:slug/'\n"));
  EXPECT_EQ("Bo", site.Author);
  EXPECT_EQ("https://o.example", site.SiteUrl);
  EXPECT_EQ("", site.BasePath);
  EXPECT_EQ("posts", site.MainSection);
  EXPECT_EQ("/:slug/", site.Permalink);
  EXPECT_EQ((std::vector<std::string>{"tags", "categories"}), site.Taxonomies);
}

}  // namespace
}  // namespace prsloom
