// Checks CompressText, LowercaseTags and the page maker's ApplyOutputFilters
// against literal versions of their rules: compression deletes one character
// at a time and looks at the same position again; lowering walks the text with
// an in-tag flag.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pages/output_filters.h"

namespace {

// The literal versions take time quadratic in the text, so the texts stay small.
constexpr std::size_t MaxInput = 4096;

bool IsBlankOrLineEnd(char c) { return c == ' ' || c == '\r' || c == '\n'; }

std::string LiteralCompress(std::string text, unsigned level) {
  if (level == 0) return text;
  if (level == 2) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\r' || text[i] == '\n') text[i] = ' ';
    }
  }
  std::size_t i = 1;  // 1-based position
  while (i < text.size()) {
    if (IsBlankOrLineEnd(text[i - 1]) && text[i] == ' ') {
      text.erase(i, 1);  // the character at i+1
    } else {
      ++i;
    }
  }
  return text;
}

std::string LiteralLowercase(std::string text) {
  bool inTag = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inTag) {
      if (c >= 'A' && c <= 'Z') {
        text[i] = static_cast<char>(c - 'A' + 'a');
      } else if (c == '/' || (c >= 'a' && c <= 'z')) {
        // stays as it is
      } else {
        inTag = false;
      }
    } else if (c == '<') {
      inTag = true;
    }
  }
  return text;
}

void Mismatch(const char* what) {
  std::fprintf(stderr, "%s differs from its literal version\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  if (size > MaxInput) return -1;  // not kept in the corpus
  // The first byte chooses the level (its value modulo 3) and, by its top bit,
  // whether tags are lowered.
  const unsigned level = data[0] % 3;
  const bool lower = (data[0] & 0x80) != 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

  std::string fast = text;
  prsloom::CompressText(fast, level);
  const std::string literal = LiteralCompress(text, level);
  if (fast != literal) Mismatch("CompressText");

  if (lower) {
    std::string lowered = text;
    prsloom::LowercaseTags(lowered);
    if (lowered != LiteralLowercase(text)) Mismatch("LowercaseTags");
    // Both filters in the page's order.
    prsloom::LowercaseTags(fast);
    if (fast != LiteralLowercase(literal)) Mismatch("CompressText then LowercaseTags");
  }

  // The page maker's single pass over both filters.
  std::string page = text;
  prsloom::ApplyOutputFilters(page, level, lower);
  if (page != (lower ? LiteralLowercase(literal) : literal)) Mismatch("ApplyOutputFilters");

  // The same in two pieces, split where the second byte says, as a page is
  // filtered while it is made.
  const std::size_t split = size > 1 ? data[1] % (text.size() + 1) : 0;
  std::string pieces = text;
  prsloom::PageFilterState state{level, lower};
  const std::size_t first = prsloom::FilterPiece(state, pieces.data(), split);
  std::memmove(pieces.data() + first, pieces.data() + split, text.size() - split);
  pieces.resize(first + prsloom::FilterPiece(state, pieces.data() + first, text.size() - split));
  if (pieces != page) Mismatch("FilterPiece");
  return 0;
}
