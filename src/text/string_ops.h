// Byte-string helpers with 1-based positions, used by every directive.
#ifndef PRSLOOM_TEXT_STRING_OPS_H_
#define PRSLOOM_TEXT_STRING_OPS_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace prsloom {

// The rest of a directive line is taken as at most this many characters.
constexpr long MaxFieldLen = 1000;

// Returns the 1-based position of the first occurrence of `needle` in `text`, or 0.
long Position(std::string_view text, std::string_view needle);

// Returns the characters `start` to `start + count - 1` (1-based) of `text`,
// clipped to its end; empty when `count` is not positive or `start` lies past
// the end. A `start` below 1 counts as 1.
std::string_view TakeText(std::string_view text, long start, long count);

// Upper-cases one byte by the ASCII rule; every other byte stays as it is.
constexpr unsigned char AsciiUpper(unsigned char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - ('a' - 'A')) : c;
}

// True when `a` and `b` are equal after ASCII upper-casing, byte for byte.
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b);

// Decimal digits of `n`.
std::string DecimalText(unsigned long long n);

// `text` with NUL bytes shown as "\0", for reports on standard error.
std::string Printable(std::string_view text);

}  // namespace prsloom

#endif  // PRSLOOM_TEXT_STRING_OPS_H_
