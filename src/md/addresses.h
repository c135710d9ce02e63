// Where a page goes: its output file beneath the pages folder and its address
// from the site's root, made from --permalink patterns, a post's own
// "permalink:" or "url:", and the rules for list pages, term pages and feeds.
#ifndef PRSLOOM_MD_ADDRESSES_H_
#define PRSLOOM_MD_ADDRESSES_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace prsloom {

struct Address {
  std::string Path;  // the output file beneath the pages folder: "2026/05/bees/index.html"
  std::string Link;  // the address from the site's root: "2026/05/bees/", "bees.html"
  std::string Root;  // the way from the page's folder up to the root: "../../../"
};

// What the tokens of a pattern stand for.
struct AddressValues {
  std::string Year, Month, Day;  // empty for a post without a date
  std::string Slug;
  std::string Title;    // plain text; :title is its slug
  std::string Section;  // the folder that holds the post, "" at the top
};

// The slug of a name in an address (a term, a title): "+" and "#" spelt
// out, so "C", "C++" and "C#" give "c", "c-plus-plus" and "c-sharp"; ASCII
// lowered, punctuation dropped, each run of blanks and "-" one "-", none at
// either end. Bytes of UTF-8 beyond ASCII stay but for common punctuation.
std::string UrlSlugOf(std::string_view name);

// The address that `pattern` gives, or nullopt with `error` set. Tokens are
// :year :month :day :slug :title :section; a leading "/" is dropped, a
// trailing "/" means FOLDER/index.html, and a last part without a "." gets
// ".html". A part that is empty, "." or "..", or holds a byte below 32, "\"
// or a NUL, is an error, as is a date token for a post without a date.
std::optional<Address> AddressOf(std::string_view pattern, const AddressValues& values,
                                 std::string& error);

// True when addresses made by `pattern` end with "/": folders of index.html.
bool IsPretty(std::string_view pattern);

// The address of a page whose output file is `path`.
Address AddressOfPath(std::string path, bool pretty);

// Page `number` (from 2) of the list whose first page is `first`:
// FOLDER/page/K/index.html beside a pretty first page, else NAME-K.html.
Address ListPageAddress(const Address& first, std::size_t number, bool pretty);

// The page of term `slug` of taxonomy `key`, and its feed: KEY/SLUG/ and
// KEY/SLUG/feed.xml when pretty, else SINGULAR-SLUG.html and
// SINGULAR-SLUG.xml ("tags" gives "tag", "categories" "category").
Address TermAddress(std::string_view key, std::string_view slug, bool pretty);
Address TermFeedAddress(std::string_view key, std::string_view slug, bool pretty);
// The index of the terms of `key`: KEY/ or KEY.html.
Address TaxonomyAddress(std::string_view key, bool pretty);
std::string SingularOf(std::string_view key);

// The redirect page of the old address `alias` ("/old/", "/2014/welcome",
// "/old.html"): a leading "/" dropped, a part without a "." is a folder of
// index.html. Nullopt, with `error` set, for an unsafe part as AddressOf
// says.
std::optional<Address> AliasAddressOf(std::string_view alias, std::string& error);

// The way from the page at `from` to the page at `to`, for an href: "./"
// for the page itself.
std::string RelativeLink(const Address& from, const Address& to);

}  // namespace prsloom

#endif  // PRSLOOM_MD_ADDRESSES_H_
