// ASCII case for the names and tokens the companions compare (HTTP's names,
// file endings, front-matter keys, languages), which are ASCII whatever the
// locale. The compare itself is the core's EqualIgnoringAsciiCase.
#ifndef PRSLOOM_BASE_ASCII_TEXT_H_
#define PRSLOOM_BASE_ASCII_TEXT_H_

#include <string>
#include <string_view>

#include "text/string_ops.h"

namespace prsloom {

constexpr char LowerAsciiByte(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// `text` with A to Z lower-cased; every other byte stays as it is.
std::string LowerAscii(std::string_view text);

}  // namespace prsloom

#endif  // PRSLOOM_BASE_ASCII_TEXT_H_
