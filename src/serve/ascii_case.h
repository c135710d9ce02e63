// ASCII case rules for the names and tokens of HTTP, which are ASCII whatever
// the locale: one copy for every unit of prsloom-serve.
#ifndef PRSLOOM_SERVE_ASCII_CASE_H_
#define PRSLOOM_SERVE_ASCII_CASE_H_

#include <string_view>

namespace prsloom {

inline char LowerAsciiByte(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerAsciiByte(a[i]) != LowerAsciiByte(b[i])) return false;
  return true;
}

}  // namespace prsloom

#endif  // PRSLOOM_SERVE_ASCII_CASE_H_
