// Values as the companions write them into variable files for prsloom: every
// byte that its line reader or its expansion would take as syntax is written
// as a character reference, so that prsloom reads back the HTML it was given.
#ifndef PRSLOOM_BASE_VAR_VALUE_H_
#define PRSLOOM_BASE_VAR_VALUE_H_

#include <string>
#include <string_view>

namespace prsloom {

// `html` made safe for one "name=value" line: "^", "~", CR, LF and Ctrl-Z
// become character references, and so does the ":" of every ":=", which would
// make the line an immediate definition.
std::string ProtectValue(std::string_view html);

// Appends `line`, one line of a "$name" block's body without its line end,
// made safe the same way but for ":=", which is text inside a block; a line
// that is "$" alone, which would end the block, becomes "&#36;".
void AppendProtectedBodyLine(std::string& out, std::string_view line);

}  // namespace prsloom

#endif  // PRSLOOM_BASE_VAR_VALUE_H_
