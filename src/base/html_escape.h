// Text put into HTML by the companions: one escaper, with the bytes each
// caller needs escaped beyond the four that every use needs.
#ifndef PRSLOOM_BASE_HTML_ESCAPE_H_
#define PRSLOOM_BASE_HTML_ESCAPE_H_

#include <string>
#include <string_view>

namespace prsloom {

// `text` with &, <, > and " written as character references, so that it
// stands as text in an element or in a double-quoted attribute, and each byte
// of `alsoEscaped` written as its decimal reference ("'" gives &#39;, "^"
// gives &#94;). Those bytes must be ASCII: a reference names a character,
// and a high byte is part of one. Every other byte stays as it is.
std::string EscapeHtml(std::string_view text, std::string_view alsoEscaped = {});

}  // namespace prsloom

#endif  // PRSLOOM_BASE_HTML_ESCAPE_H_
