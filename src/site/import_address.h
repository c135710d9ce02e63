// The addresses of imported posts: where the source tool put each one, the
// pattern that the blog is given in its place, and where that pattern puts
// it, so that a post whose address moves gets a redirect from the old one.
// An address is taken from the top of the site, without a leading "/":
// "2025/01/29/bees.html", "posts/bees/".
#ifndef PRSLOOM_SITE_IMPORT_ADDRESS_H_
#define PRSLOOM_SITE_IMPORT_ADDRESS_H_

#include <string>
#include <string_view>
#include <vector>

#include "site/import_config.h"

namespace prsloom {

struct PostFacts {
  std::string Year, Month, Day;  // from the post's date; empty without one
  std::string SlugKey;           // the post's own "slug:", or ""
  std::string FileSlug;          // its file name without a date and ending; a bundle's folder
  std::string Title;
  std::vector<std::string> Categories;  // Jekyll's, from the front matter and the folders
  std::string Folder;                   // Hugo: its folder beneath content/, "posts/2020"
};

// The address that Jekyll gives the post by `pattern` (spelt out, with
// Jekyll's tokens).
std::string JekyllAddress(std::string_view pattern, const PostFacts& facts);

// The address that Hugo gives the post by `pattern`, or by its default (the
// post's folder and slug or file name) when the pattern is empty.
std::string HugoAddress(std::string_view pattern, const PostFacts& facts, const SourceSite& site);

// The blog's pattern in the place of the source's: each token that the blog
// knows as its counterpart, a section as its name, :categories dropped.
// When a token has no counterpart, the date pattern, with a note in `*why`.
std::string BlogPattern(const SourceSite& site, std::string* why);

// The address that the blog's `pattern` gives the post.
std::string BlogAddress(std::string_view pattern, const PostFacts& facts);

// The file that serves `address`: "x/" is "x/index.html", and a last part
// without a "." has ".html" after it.
std::string FileOfAddress(std::string_view address);

// The way up from the folder of `address`'s file to the top: "../../".
std::string RootPrefixOf(std::string_view address);

// A name as it stands in an address: ASCII lowered, each run of bytes other
// than letters, digits, "_" and bytes beyond ASCII one "-", none at either end.
std::string AddressSlug(std::string_view name);

}  // namespace prsloom

#endif  // PRSLOOM_SITE_IMPORT_ADDRESS_H_
