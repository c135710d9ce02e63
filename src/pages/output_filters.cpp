#include "pages/output_filters.h"

#include <cstring>

namespace prsloom {

namespace {

bool IsCompressibleSpace(char c) { return c == ' ' || c == '\r' || c == '\n'; }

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
  if (level == 0 || text.empty()) {
    if (lowerTags) LowercaseTags(text);
    return;
  }
  // A blank is dropped exactly when the byte kept before it is a blank, CR or
  // LF (at level 2 after CR and LF became blanks); the first byte is always
  // kept. Kept bytes are moved down in one pass, and each goes through the
  // steps of LowercaseTags at once: lowering changes no blank, CR or LF, so
  // the same bytes are kept as when the filters run one after the other.
  const bool joinLines = level >= 2;
  char* const bytes = text.data();
  const std::size_t size = text.size();
  std::size_t kept = 0;
  bool inTag = false;
  for (std::size_t i = 0; i < size; ++i) {
    char c = bytes[i];
    if (joinLines && (c == '\r' || c == '\n')) c = ' ';
    if (c == ' ' && kept > 0 && IsCompressibleSpace(bytes[kept - 1])) continue;
    if (lowerTags) {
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
  text.resize(kept);
}

}  // namespace prsloom
