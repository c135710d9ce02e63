/*
 * Turns a string of digits into a number, with the range checked before each step.
 */
#include "base/number_text.h"

#include <limits>

namespace prsloom {

bool ReadDecimal(std::string_view text, long long* value) {
  if (text.empty()) return false;
  constexpr long long Most = std::numeric_limits<long long>::max();
  long long number = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    const int digit = c - '0';
    // Tested before multiplying, since signed overflow is undefined. Most ends in 7, so at Most /
    // 10 a digit 7 still passes and an 8 is refused.
    if (number > (Most - digit) / 10) return false;
    number = number * 10 + digit;
  }
  *value = number;
  return true;
}

}  // namespace prsloom
