#include "pages/output_filters.h"

#include <cstring>

namespace prsloom {

namespace {

bool IsCompressibleSpace(char c) { return c == ' ' || c == '\r' || c == '\n'; }

// Compression at level 1, or at level 2 with `JoinLines`, and with
// `LowerTags` the lowering of tag names, in one pass over `size` bytes in
// place; returns the number of bytes kept. A blank is dropped exactly when the
// byte kept before it is a blank, CR or LF (at level 2 after CR and LF became
// blanks); the first byte is always kept. Each byte kept goes through the
// steps of LowercaseTags at once: lowering changes no blank, CR or LF, so the
// same bytes are kept as when the filters run one after the other.
template <bool JoinLines, bool LowerTags>
std::size_t FilterInPlace(PageFilterState& state, char* bytes, std::size_t size) {
  std::size_t kept = 0;
  char last = state.Last;
  bool inTag = state.InTag;
  for (std::size_t i = 0; i < size; ++i) {
    char c = bytes[i];
    if constexpr (JoinLines) {
      if (c == '\r' || c == '\n') c = ' ';
    }
    if (c == ' ' && IsCompressibleSpace(last)) continue;
    last = c;
    if constexpr (LowerTags) {
      if (inTag) {
        if (c >= 'A' && c <= 'Z') {
          c = static_cast<char>(c + ('a' - 'A'));
        } else if (!(c == '/' || (c >= 'a' && c <= 'z'))) {
          inTag = false;
        }
      } else if (c == '<') {
        inTag = true;
      }
    }
    bytes[kept++] = c;
  }
  state.Last = last;
  state.InTag = inTag;
  return kept;
}

// Lowers the run of letters and "/" from `at` on; returns where it ended:
// at the byte that ended it, or at `end`.
char* LowerRun(char* at, char* const end) {
  for (; at < end; ++at) {
    const char c = *at;
    if (c >= 'A' && c <= 'Z') {
      *at = static_cast<char>(c + ('a' - 'A'));
    } else if (!(c == '/' || (c >= 'a' && c <= 'z'))) {
      break;
    }
  }
  return at;
}

// LowercaseTags over the piece from `at` to `end`. Only the run after a "<"
// changes, so the scan leaps from one "<" to the next; a run that reaches the
// piece's end goes on in the next piece.
void LowerTagsInPiece(bool& inTag, char* at, char* const end) {
  if (inTag) {
    at = LowerRun(at, end);
    if (at == end) return;
    ++at;  // the byte that ended the run is not looked at as a "<"
    inTag = false;
  }
  while ((at = static_cast<char*>(std::memchr(at, '<', static_cast<std::size_t>(end - at)))) !=
         nullptr) {
    at = LowerRun(at + 1, end);
    if (at == end) {
      inTag = true;
      return;
    }
    ++at;
  }
}

}  // namespace

void CompressText(std::string& text, unsigned level) { ApplyOutputFilters(text, level, false); }

void LowercaseTags(std::string& text) {
  bool inTag = false;
  LowerTagsInPiece(inTag, text.data(), text.data() + text.size());
}

std::size_t FilterPiece(PageFilterState& state, char* bytes, std::size_t size) {
  if (state.Level == 0) {
    if (state.LowerTags) LowerTagsInPiece(state.InTag, bytes, bytes + size);
    return size;
  }
  if (state.Level >= 2) {
    return state.LowerTags ? FilterInPlace<true, true>(state, bytes, size)
                           : FilterInPlace<true, false>(state, bytes, size);
  }
  return state.LowerTags ? FilterInPlace<false, true>(state, bytes, size)
                         : FilterInPlace<false, false>(state, bytes, size);
}

void FilterWhatIsMade(PageFilter& filter, std::string& page) {
  const std::size_t kept = FilterPiece(filter.State, page.data() + filter.Done, page.size() - filter.Done);
  page.resize(filter.Done + kept);
  filter.Done = page.size();
}

void ApplyOutputFilters(std::string& text, unsigned level, bool lowerTags) {
  PageFilterState state{level, lowerTags};
  text.resize(FilterPiece(state, text.data(), text.size()));
}

}  // namespace prsloom
