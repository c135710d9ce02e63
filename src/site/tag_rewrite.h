// The template tags of an imported post or page, rewritten once into the
// Markdown or HTML they stand for: Jekyll's Liquid tags and Hugo's shortcodes.
// A tag with no rewrite stays, shown as code, and is named in the notes.
#ifndef PRSLOOM_SITE_TAG_REWRITE_H_
#define PRSLOOM_SITE_TAG_REWRITE_H_

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace prsloom {

// What a document's tags may refer to. An address is taken from the top of
// the output folder, without a leading "/": "2025/01/29/bees.html",
// "about/", "" for the top itself.
struct TagContext {
  std::string RootPrefix;  // from the document's folder up to the top: "", "../../"
  std::string SiteUrl;     // the scheme and host, no final "/": "https://bees.example"
  std::string BasePath;    // the path that the site is served under: "" or "/blog"
  std::string SiteTitle, SiteDescription, SiteAuthor;
  std::map<std::string, std::string>
      Posts;  // Jekyll: post_url names ("2025-01-29-bees") -> address
  std::map<std::string, std::string> Paths;  // source names ("about.md", "posts/x.md") -> address
  std::map<std::string, std::string> Includes;  // Jekyll: the files of _includes -> their bytes
};

struct TagNote {
  unsigned long Line = 0;  // in the document, 1-based
  std::string Tag;         // as written, cut at 200 bytes
  std::string Why;         // "kept: no rewrite for it", "warning: ..."
  bool Kept = false;       // the tag is still in the text
};

struct TagRewrite {
  std::string Text;
  int Rewritten = 0;  // tags replaced by what they stand for
  std::vector<TagNote> Notes;
};

// Rewrites the Liquid tags of `text`, whose first line is line `firstLine` of
// its document: highlight and raw blocks, comments, post_url, link, include,
// site.baseurl, site.url, site.title, site.description, site.author and the
// relative_url and absolute_url
// filters on a quoted name. An include of a file that _includes lacks is
// dropped with a warning; a post_url or link to nothing stays, with a warning.
TagRewrite RewriteLiquid(std::string_view text, unsigned long firstLine, const TagContext& context);

// Rewrites the Hugo shortcodes of `text`: highlight, figure, youtube, vimeo,
// ref and relref, and gist as a link; "{{</* x */>}}" becomes the text "{{< x >}}".
TagRewrite RewriteShortcodes(std::string_view text, unsigned long firstLine,
                             const TagContext& context);

// `address` (from the top) as a link from a document whose RootPrefix is
// `rootPrefix`: "../../about/"; "./" for the top seen from the top.
std::string LinkFrom(const std::string& rootPrefix, std::string_view address);

}  // namespace prsloom

#endif  // PRSLOOM_SITE_TAG_REWRITE_H_
