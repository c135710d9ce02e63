/*
 * Stateless helpers over byte strings: positions count from 1, which leaves 0 free to mean "not
 * found", and ranges are clipped rather than refused.
 */
#include "text/string_ops.h"

namespace prsloom {

long Position(std::string_view text, std::string_view needle) {
  const std::size_t at = text.find(needle);
  // An empty needle gives 1, even in an empty text.
  return at == std::string_view::npos ? 0 : static_cast<long>(at) + 1;
}

std::string_view TakeText(std::string_view text, long start, long count) {
  if (start < 1) start = 1;
  const auto length = static_cast<long>(text.size());
  if (count <= 0 || start > length) return {};
  // With 5 bytes, start 4 and count 9, this is 2: the last two bytes are returned, as a view into
  // `text`.
  const long available = length - start + 1;
  return text.substr(static_cast<std::size_t>(start - 1),
                     static_cast<std::size_t>(count < available ? count : available));
}

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  // Equal sizes let one index serve both views.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(static_cast<unsigned char>(a[i])) !=
        AsciiUpper(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

std::string DecimalText(unsigned long long n) { return std::to_string(n); }

std::string Printable(std::string_view text) {
  std::string shown;
  // Exact unless a NUL occurs, which takes two characters.
  shown.reserve(text.size());
  for (char c : text) {
    if (c == '\0') {
      shown += "\\0";
    } else {
      shown += c;
    }
  }
  return shown;
}

}  // namespace prsloom
