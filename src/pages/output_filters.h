// The two filters a page passes on its way out: whitespace compression and
// lowering of tag names. Each is one pass over the text, in place.
#ifndef PRSLOOM_PAGES_OUTPUT_FILTERS_H_
#define PRSLOOM_PAGES_OUTPUT_FILTERS_H_

#include <cstddef>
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

// The filters of ApplyOutputFilters run over a text piece by piece: what one
// piece leaves for the next. Filtering the pieces in order gives the bytes
// that filtering the whole gives.
struct PageFilterState {
  unsigned Level = 0;
  bool LowerTags = false;
  char Last = 'x';     // the byte kept before; none is a blank before the first
  bool InTag = false;  // the piece starts within a run after a "<"
};

// Filters the `size` bytes at `bytes` in place, as the next piece of the
// text that `state` has seen; returns the number of bytes kept.
std::size_t FilterPiece(PageFilterState& state, char* bytes, std::size_t size);

// The filters of a page whose template is being expanded. Until the
// expansion meets its first marker, what it makes is final (no value's
// expansion is copied from it later), so it is filtered as it is made,
// while its bytes are in the cache; the rest is filtered as it is sent.
struct PageFilter {
  PageFilterState State;
  std::size_t Done = 0;   // bytes at the text's start filtered so far
  bool Streaming = true;  // the expansion may still filter what it makes
};

// Makes the filters start again at `from`, the text having been cut back to it.
void RestartFilter(PageFilter& filter, std::size_t from);

// Appends `size` bytes at `bytes`, which do not lie in `text`, to `text`
// filtered, in one pass from them; the text is filtered up to its end.
void AppendFiltered(PageFilter& filter, std::string& text, const char* bytes, std::size_t size);

}  // namespace prsloom

#endif  // PRSLOOM_PAGES_OUTPUT_FILTERS_H_
