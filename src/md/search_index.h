// The search index of a blog: one JSON document, an array of the listed
// posts with their title, link, date, tags, summary and plain text, one
// entry a line, each written by the JSON library through formats/json_reader.
#ifndef PRSLOOM_MD_SEARCH_INDEX_H_
#define PRSLOOM_MD_SEARCH_INDEX_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace prsloom {

struct SearchEntry {
  std::string Title;  // plain text, as the front matter gives it
  std::string Link;   // the post's address from the site's root
  std::string Date;   // RFC 3339, or empty
  std::vector<std::string> Tags;
  std::string Summary;  // plain text
  std::string Text;     // plain text, capped
};

// The most bytes of a post's text that its entry holds.
constexpr std::size_t SearchTextLimit = 2000;

// One entry as a line of the index: a JSON object, with "<", "&", "^" and "~"
// written as \u escapes so that the document can stand in a <script> element
// and in a template; bytes that are not UTF-8 become U+FFFD.
std::string SearchEntryJson(const SearchEntry& entry);

}  // namespace prsloom

#endif  // PRSLOOM_MD_SEARCH_INDEX_H_
