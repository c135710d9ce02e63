// The site values of a Jekyll or Hugo site, from its configuration read into
// a document tree: the title, author and address, the pattern of the posts'
// addresses and the taxonomies, in the blog's terms.
#ifndef PRSLOOM_SITE_IMPORT_CONFIG_H_
#define PRSLOOM_SITE_IMPORT_CONFIG_H_

#include <string>
#include <string_view>
#include <vector>

#include "formats/doc_node.h"

namespace prsloom {

enum class SourceKind { Jekyll, Hugo };

struct SourceSite {
  SourceKind Kind = SourceKind::Jekyll;
  std::string Title, Description, Author;
  std::string SiteUrl;   // the scheme and host, no final "/": "https://bees.example"
  std::string BasePath;  // the path that the site is served under, no final "/": "", "/blog"
  // The posts' address pattern in the source's own tokens, a Jekyll style
  // ("date", "pretty", ...) already spelt out; the source's default when unset.
  std::string Permalink;
  std::vector<std::string> Taxonomies;  // plural keys: "tags", "categories"
  std::string MainSection = "posts";    // Hugo: the section whose pages are the posts
  bool MainSectionSet = false;          // Hugo: named by mainSections, else the fullest section
  std::vector<std::pair<std::string, std::string>> SectionPatterns;  // Hugo: [permalinks]
  bool Future = false;             // posts dated later than now are built
  bool UglyUrls = false;           // Hugo: pages at NAME.html, not NAME/
  std::string Paginate;            // posts a page of the index, "" when unset
  std::string ExcerptSeparator;    // Jekyll: what ends a post's summary
  std::vector<std::string> Notes;  // settings that do not come over, for the report
};

// The values of a Jekyll _config.yml, or of a Hugo config.toml or hugo.toml
// (or their YAML and JSON forms), read into `config`. Keys that the blog has
// no place for are named in Notes.
SourceSite JekyllSite(const DocNode& config);
SourceSite HugoSite(const DocNode& config);

// The member `key` of the map `node`, compared without regard to ASCII case; null when none.
const DocNode* Member(const DocNode& node, std::string_view key);

// A scalar member's text, or "" for anything else.
std::string MemberText(const DocNode& node, std::string_view key);

// True for "true", "yes" and "on" without regard to case.
bool IsTrue(std::string_view text);

}  // namespace prsloom

#endif  // PRSLOOM_SITE_IMPORT_CONFIG_H_
