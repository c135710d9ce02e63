// The ids of a page's headings, made as GitHub makes them, and the page's
// table of contents built from them. Plain text in, HTML out; no library.
#ifndef PRSLOOM_MD_HEADINGS_H_
#define PRSLOOM_MD_HEADINGS_H_

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace prsloom {

// `text` lowered (ASCII letters), blanks made "-", and punctuation dropped:
// ASCII other than letters, digits, "-" and "_", and the common Unicode
// punctuation (general punctuation such as dashes and curly quotes, and the
// Latin-1 signs), and emoji as GitHub drops them (pictographs, symbols,
// dingbats, flags, and the joiners, selectors and skin tones between them).
// Other bytes of UTF-8 are kept as they are.
std::string SlugOf(std::string_view text);

// The ids given so far on a page, and for each slug the number to try next.
struct TakenIds {
  std::unordered_set<std::string> Ids;
  std::unordered_map<std::string, unsigned long> Next;
};

// `slug` if no heading of the page has it yet, else the first of slug-1,
// slug-2, ... that is free; records the one returned in `taken`.
std::string UniqueId(const std::string& slug, TakenIds& taken);

struct TocEntry {
  int Level = 0;     // 1 to 6
  std::string Id;    // as given to the heading
  std::string Text;  // plain text, not escaped
};

// A nested <ul> of links to the entries whose level is from `lowest` to
// `highest`, one element a line; empty when fewer than two such entries.
std::string TocHtml(const std::vector<TocEntry>& entries, int lowest, int highest);

}  // namespace prsloom

#endif  // PRSLOOM_MD_HEADINGS_H_
