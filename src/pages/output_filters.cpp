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
std::size_t FilterInPlace(char* bytes, std::size_t size) {
  std::size_t kept = 0;
  char last = 'x';  // the byte kept before; none is a blank before the first
  bool inTag = false;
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
  return kept;
}

}  // namespace

void CompressText(std::string& text, unsigned level) { ApplyOutputFilters(text, level, false); }

void LowercaseTags(std::string& text) {
  char* at = text.data();
  char* const end = at + text.size();
  // Only the run after a "<" changes, so the scan leaps from one "<" to the next.
  while ((at = static_cast<char*>(std::memchr(at, '<', static_cast<std::size_t>(end - at)))) !=
         nullptr) {
    for (++at; at < end; ++at) {
      const char c = *at;
      if (c >= 'A' && c <= 'Z') {
        *at = static_cast<char>(c + ('a' - 'A'));
      } else if (!(c == '/' || (c >= 'a' && c <= 'z'))) {
        break;
      }
    }
    if (at == end) break;
    ++at;  // the byte that ended the run is not looked at as a "<"
  }
}

void ApplyOutputFilters(std::string& text, unsigned level, bool lowerTags) {
  if (level == 0) {
    if (lowerTags) LowercaseTags(text);
    return;
  }
  std::size_t kept;
  if (level >= 2) {
    kept = lowerTags ? FilterInPlace<true, true>(text.data(), text.size())
                     : FilterInPlace<true, false>(text.data(), text.size());
  } else {
    kept = lowerTags ? FilterInPlace<false, true>(text.data(), text.size())
                     : FilterInPlace<false, false>(text.data(), text.size());
  }
  text.resize(kept);
}

}  // namespace prsloom
