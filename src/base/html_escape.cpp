/*
 * Escapes text in a single pass: a table built for each call marks the bytes to replace, and the
 * stretches between them are copied whole. A marked byte takes its named reference if it has one,
 * else its decimal number.
 */
#include "base/html_escape.h"

#include <array>

namespace prsloom {

namespace {

// The reference for one of the four bytes escaped always, or null.
const char* NamedReference(char c) {
  switch (c) {
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '"':
      return "&quot;";
    default:
      return nullptr;
  }
}

// Writes no leading zeros: 39 skips the hundreds and gives "&#39;", while 126 gives 1, then 126 /
// 10 % 10 = 2, then 6.
void AppendDecimalReference(std::string& out, unsigned char byte) {
  out += "&#";
  if (byte >= 100) out += static_cast<char>('0' + byte / 100);
  if (byte >= 10) out += static_cast<char>('0' + byte / 10 % 10);
  out += static_cast<char>('0' + byte % 10);
  out += ';';
}

}  // namespace

std::string EscapeHtml(std::string_view text, std::string_view alsoEscaped) {
  std::array<bool, 256> escaped{};
  for (const std::string_view set : {std::string_view("&<>\""), alsoEscaped})
    for (const char c : set) escaped[static_cast<unsigned char>(c)] = true;
  std::string out;
  out.reserve(text.size());
  std::size_t runStart = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (!escaped[byte]) continue;
    out.append(text.data() + runStart, i - runStart);
    if (const char* named = NamedReference(text[i])) {
      out += named;
    } else {
      AppendDecimalReference(out, byte);
    }
    // runStart is the first byte not yet copied, so the append after the loop must still add the
    // tail.
    runStart = i + 1;
  }
  out.append(text.data() + runStart, text.size() - runStart);
  return out;
}

}  // namespace prsloom
