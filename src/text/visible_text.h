// Text made fit to show in a message: bytes that do not show made visible,
// and the distance between two names, for suggestions of a near one.
#ifndef PRSLOOM_TEXT_VISIBLE_TEXT_H_
#define PRSLOOM_TEXT_VISIBLE_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace prsloom {

// `text` with the bytes that do not show made visible: a byte-order mark as
// <BOM>, a tab as <TAB>, a CR as <CR>, a NUL as <NUL>, other control bytes
// and bytes that are no UTF-8 as <0xNN>, and blanks at either end as <SP>.
std::string VisibleText(std::string_view text);

// As VisibleText; `markAt` is set to where the byte at `mark` of `text`
// begins in the result (the result's size when `mark` is past the end).
std::string VisibleTextMarked(std::string_view text, std::size_t mark, std::size_t& markAt);

// The number of single-byte edits (insert, delete, replace) that turn `a`
// into `b`, with ASCII letters compared without regard to case; at most
// `limit` + 1, which stands for "more than limit".
std::size_t EditDistance(std::string_view a, std::string_view b, std::size_t limit);

}  // namespace prsloom

#endif  // PRSLOOM_TEXT_VISIBLE_TEXT_H_
