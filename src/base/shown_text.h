// Names and values as the companions show them in a message: one line on any
// terminal, whatever bytes the name holds.
#ifndef PRSLOOM_BASE_SHOWN_TEXT_H_
#define PRSLOOM_BASE_SHOWN_TEXT_H_

#include <string>
#include <string_view>

namespace prsloom {

// `text` with every control byte (NUL to 0x1F, and DEL) shown as <0xNN>, so a
// line end or an ESC in a file name neither breaks a report's line nor
// reaches the terminal; every other byte, UTF-8 or not, stays as it is.
std::string ShownName(std::string_view text);

}  // namespace prsloom

#endif  // PRSLOOM_BASE_SHOWN_TEXT_H_
