/*
 * Copies text byte by byte, spelling out control bytes in hexadecimal.
 */
#include "base/shown_text.h"

namespace prsloom {

std::string ShownName(std::string_view text) {
  static constexpr char Hex[] = "0123456789ABCDEF";
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Compared as unsigned, or UTF-8 bytes could be negative and pass for control bytes. ESC (27)
    // gives digits 1 and B: "<0x1B>".
    if (byte < 0x20 || byte == 0x7F) {
      shown += "<0x";
      shown += Hex[byte >> 4];
      shown += Hex[byte & 15];
      shown += '>';
    } else {
      shown += c;
    }
  }
  return shown;
}

}  // namespace prsloom
