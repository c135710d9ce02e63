/*
 * Lower-cases a copy byte by byte, so its length never changes.
 */
#include "base/ascii_text.h"

namespace prsloom {

std::string LowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = LowerAsciiByte(c);
  return lower;
}

}  // namespace prsloom
