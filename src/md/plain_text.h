// The text of an HTML fragment that prsloom-md wrote, for a search index.
#ifndef PRSLOOM_MD_PLAIN_TEXT_H_
#define PRSLOOM_MD_PLAIN_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace prsloom {

// Tags dropped (a heading's link to itself with its text), character
// references resolved, each run of blanks and line ends one blank, and the
// text cut at the last blank before `limit` bytes (or before a whole
// character). Elements such as p, li and td part words; em and a do not.
std::string PlainTextOfHtml(std::string_view html, std::size_t limit);

}  // namespace prsloom

#endif  // PRSLOOM_MD_PLAIN_TEXT_H_
