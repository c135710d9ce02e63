/*
 * Turns a Range header into sorted, separate byte ranges, or decides that no ranges apply.
 * ParseRanges checks the unit, splits the list at commas and hands each trimmed element to
 * ParseOneRange, which tells a malformed range from one that is merely out of reach. The first
 * ends the parse with Whole; the second is dropped, though it still counts towards MaxRanges.
 * `*ranges` has meaning only with Partial, since an early return may leave some ranges in it.
 */
#include "serve/byte_ranges.h"

#include <algorithm>

#include "base/ascii_text.h"

namespace prsloom {
namespace {

// Reads a decimal number from the front of `*text`, saturating at UINT64_MAX.
bool TakeNumber(std::string_view* text, uint64_t* value) {
  size_t count = 0;
  *value = 0;
  while (count < text->size() && (*text)[count] >= '0' && (*text)[count] <= '9') {
    // The limit is tested by division, which cannot overflow itself. Once at UINT64_MAX, the value
    // stays there whatever digits follow.
    uint64_t digit = static_cast<uint64_t>((*text)[count] - '0');
    *value = *value > (UINT64_MAX - digit) / 10 ? UINT64_MAX : *value * 10 + digit;
    ++count;
  }
  text->remove_prefix(count);
  return count > 0;
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Reads one range ("5-9", "5-", "-5"); false when it is malformed. `*usable`
// is false when it is well formed but starts past the end.
bool ParseOneRange(std::string_view item, uint64_t size, ByteRange* range, bool* usable) {
  *usable = false;
  uint64_t first = 0;
  uint64_t last = UINT64_MAX;
  // front() needs a non-empty item; ParseRanges skips empty ones.
  if (item.front() == '-') {
    item.remove_prefix(1);
    uint64_t suffix = 0;
    if (!TakeNumber(&item, &suffix) || !item.empty()) return false;
    if (suffix == 0 || size == 0) return true;
    // For 20 bytes, "-5" starts at 15 and "-50" at 0; `last` is still UINT64_MAX and is clipped to
    // 19 below.
    first = suffix >= size ? 0 : size - suffix;
  } else {
    if (!TakeNumber(&item, &first) || item.empty() || item.front() != '-') return false;
    item.remove_prefix(1);
    if (!item.empty() && (!TakeNumber(&item, &last) || !item.empty() || last < first)) return false;
    if (first >= size) return true;
  }
  range->First = first;
  // An empty body has returned by now on both paths, so `size - 1` cannot wrap.
  range->Last = std::min(last, size - 1);
  *usable = true;
  return true;
}

}  // namespace

RangeAnswer ParseRanges(std::string_view header, uint64_t size, std::vector<ByteRange>* ranges) {
  ranges->clear();
  size_t equals = header.find('=');
  if (equals == std::string_view::npos ||
      !EqualIgnoringAsciiCase(TrimBlanks(header.substr(0, equals)), "bytes"))
    return RangeAnswer::Whole;
  std::string_view set = header.substr(equals + 1);
  size_t items = 0;
  uint64_t total = 0;
  for (size_t start = 0; start <= set.size();) {
    size_t comma = std::min(set.find(',', start), set.size());
    std::string_view item = TrimBlanks(set.substr(start, comma - start));
    start = comma + 1;
    if (item.empty()) continue;  // a list may hold empty elements
    if (++items > MaxRanges) return RangeAnswer::Whole;
    ByteRange range;
    bool usable = false;
    if (!ParseOneRange(item, size, &range, &usable)) return RangeAnswer::Whole;
    if (!usable) continue;
    // Asking for more than the body holds is asking for it whole, once.
    uint64_t length = range.Last - range.First + 1;
    // `total` never exceeds `size`, so the subtraction cannot wrap. Overlaps count twice here: of
    // 10 bytes, 0-6 and 5-9 ask for 12 and get the whole.
    if (length > size - total) return RangeAnswer::Whole;
    total += length;
    ranges->push_back(range);
  }
  if (items == 0) return RangeAnswer::Whole;
  if (ranges->empty()) return RangeAnswer::Unsatisfiable;
  std::sort(ranges->begin(), ranges->end(),
            [](const ByteRange& a, const ByteRange& b) { return a.First < b.First; });
  size_t kept = 0;
  // Merges in place, with `kept` the index of the last range written. 0-4 and 5-9 become 0-9,
  // because 5 <= 4 + 1.
  for (size_t i = 1; i < ranges->size(); ++i) {
    ByteRange& last = (*ranges)[kept];
    if ((*ranges)[i].First <= last.Last + 1)
      last.Last = std::max(last.Last, (*ranges)[i].Last);
    else
      (*ranges)[++kept] = (*ranges)[i];
  }
  ranges->resize(kept + 1);
  return RangeAnswer::Partial;
}

}  // namespace prsloom
