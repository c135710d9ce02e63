#include "pages/output_filters.h"

namespace prsloom {

namespace {

bool IsCompressibleSpace(char c) { return c == ' ' || c == '\r' || c == '\n'; }

}  // namespace

void CompressText(std::string& text, unsigned level) {
  if (level == 0 || text.empty()) return;
  if (level >= 2) {
    for (char& c : text) {
      if (c == '\r' || c == '\n') c = ' ';
    }
  }
  // A blank is dropped exactly when the byte kept before it is a blank, CR or
  // LF; the first byte is always kept. Kept bytes are moved down in one pass.
  std::size_t kept = 1;
  for (std::size_t i = 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ' ' && IsCompressibleSpace(text[kept - 1])) continue;
    text[kept++] = c;
  }
  text.resize(kept);
}

void LowercaseTags(std::string& text) {
  bool inTag = false;
  for (char& c : text) {
    if (inTag) {
      if (c >= 'A' && c <= 'Z') {
        c = static_cast<char>(c + ('a' - 'A'));
      } else if (!(c == '/' || (c >= 'a' && c <= 'z'))) {
        inTag = false;  // this byte is not looked at as a "<"
      }
    } else if (c == '<') {
      inTag = true;
    }
  }
}

}  // namespace prsloom
