// The two filters a page passes on its way out: whitespace compression and
// lowering of tag names. Each is one pass over the text, in place.
#ifndef PRSLOOM_PAGES_OUTPUT_FILTERS_H_
#define PRSLOOM_PAGES_OUTPUT_FILTERS_H_

#include <string>

namespace prsloom {

// Level 1: a blank that follows a blank, CR or LF is dropped, so runs of
// blanks become one and lines lose their indentation. Level 2: first every CR
// and LF becomes a blank, so the page becomes one line. Level 0: unchanged.
void CompressText(std::string& text, unsigned level);

// Lowers the run of ASCII letters and "/" that directly follows each "<".
void LowercaseTags(std::string& text);

// CompressText at `level` and then, when `lowerTags` is true, LowercaseTags,
// in one pass over the text.
void ApplyOutputFilters(std::string& text, unsigned level, bool lowerTags);

}  // namespace prsloom

#endif  // PRSLOOM_PAGES_OUTPUT_FILTERS_H_
