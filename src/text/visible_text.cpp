/*
 * Rewrites text so that each byte can be seen in a message, and measures how near two names are.
 * One forward walk does the rewriting, copying what shows, writing a tag for what does not, and
 * turning one input offset into an output offset as it goes. The edit distance is a separate table
 * computation. No state outlives a call.
 */
#include "text/visible_text.h"

#include <algorithm>
#include <vector>

#include "text/string_ops.h"

namespace prsloom {

namespace {

constexpr std::string_view Bom = "\xEF\xBB\xBF";

// The length of the valid UTF-8 sequence at `at`, or 0.
std::size_t Utf8Length(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  std::size_t length = 0;
  if (lead >= 0xC2 && lead <= 0xDF) length = 2;
  if (lead >= 0xE0 && lead <= 0xEF) length = 3;
  if (lead >= 0xF0 && lead <= 0xF4) length = 4;
  // A sequence cut off by the end of the text counts as invalid, which also keeps the reads below
  // in bounds.
  if (length == 0 || at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
  }
  // The second byte has a narrower range after four leads: E0 and F0 would allow overlong forms,
  // F4 values past U+10FFFF, ED surrogates.
  if (lead == 0xE0 && byte(at + 1) < 0xA0) return 0;
  if (lead == 0xF0 && byte(at + 1) < 0x90) return 0;
  if (lead == 0xF4 && byte(at + 1) > 0x8F) return 0;
  if (lead == 0xED && byte(at + 1) > 0x9F) return 0;
  return length;
}

std::string HexByte(unsigned char c) {
  const char* digits = "0123456789ABCDEF";
  return std::string("<0x") + digits[c >> 4] + digits[c & 15] + ">";
}

}  // namespace

std::string VisibleTextMarked(std::string_view text, std::size_t mark, std::size_t& markAt) {
  // In a text of spaces alone, `first` reaches the end and each one becomes <SP>.
  std::size_t first = 0;
  while (first < text.size() && text[first] == ' ') ++first;
  std::size_t last = text.size();
  while (last > first && text[last - 1] == ' ') --last;
  std::string shown;
  markAt = std::string::npos;
  for (std::size_t i = 0; i < text.size();) {
    // A mark inside a multi-byte sequence moves to the next one: for C2 A0 78 and mark 1, `markAt`
    // is 6, after <NBSP>.
    if (i >= mark && markAt == std::string::npos) markAt = shown.size();
    const auto c = static_cast<unsigned char>(text[i]);
    // Tested before the UTF-8 branch, which would copy these valid bytes unseen.
    if (text.substr(i, 3) == Bom) {
      shown += "<BOM>";
      i += 3;
      continue;
    }
    if (c >= 0x80) {
      const std::size_t length = Utf8Length(text, i);
      if (length == 0) {
        shown += HexByte(c);
        ++i;
      } else if (text.substr(i, 2) == "\xC2\xA0") {
        shown += "<NBSP>";
        i += 2;
      } else if (text.substr(i, 3) == "\xE2\x80\x8B") {
        shown += "<ZWSP>";
        i += 3;
      } else {
        shown.append(text.substr(i, length));
        i += length;
      }
      continue;
    }
    if (c == ' ') {
      shown += (i < first || i >= last) ? "<SP>" : " ";
    } else if (c == '\t') {
      shown += "<TAB>";
    } else if (c == '\r') {
      shown += "<CR>";
    } else if (c == '\0') {
      shown += "<NUL>";
    } else if (c < 0x20 || c == 0x7F) {
      shown += HexByte(c);
    } else {
      shown += static_cast<char>(c);
    }
    ++i;
  }
  if (markAt == std::string::npos) markAt = shown.size();
  return shown;
}

std::string VisibleText(std::string_view text) {
  std::size_t ignored = 0;
  return VisibleTextMarked(text, text.size(), ignored);
}

std::size_t EditDistance(std::string_view a, std::string_view b, std::size_t limit) {
  // Each insert or delete changes the length by one, so the distance is at least `gap`.
  const std::size_t gap = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
  if (gap > limit) return limit + 1;
  const auto same = [&](std::size_t i, std::size_t j) {
    return AsciiUpper(static_cast<unsigned char>(a[i])) ==
           AsciiUpper(static_cast<unsigned char>(b[j]));
  };
  // Three rows of the table, so that two neighbours swapped count as one edit.
  std::vector<std::size_t> before(b.size() + 1), row(b.size() + 1), next(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    next[0] = i;
    std::size_t best = next[0];
    for (std::size_t j = 1; j <= b.size(); ++j) {
      next[j] = std::min({row[j] + 1, next[j - 1] + 1, row[j - 1] + (same(i - 1, j - 1) ? 0 : 1)});
      // "ab" against "ba" takes before[0] + 1 = 1 here, not 2.
      if (i > 1 && j > 1 && same(i - 1, j - 2) && same(i - 2, j - 1))
        next[j] = std::min(next[j], before[j - 2] + 1);
      best = std::min(best, next[j]);
    }
    // Later rows cannot fall back to the limit, even through a swap.
    if (best > limit) return limit + 1;
    // The oldest row becomes `next`, to be overwritten in full.
    before.swap(row);
    row.swap(next);
  }
  return std::min(row[b.size()], limit + 1);
}

}  // namespace prsloom
