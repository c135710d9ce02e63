// The text of a variable file that prsloom reads back exactly: HTML goes in
// with every byte that the line reader or the expansion would take as syntax
// written as a character reference instead.
#ifndef PRSLOOM_MD_VAR_TEXT_H_
#define PRSLOOM_MD_VAR_TEXT_H_

#include <string>
#include <string_view>
#include <vector>

namespace prsloom {

struct VarLine {
  std::string Name;   // a usable variable name
  std::string Value;  // HTML, one line, protected by ProtectValue
};

// The first line of every variable file written for `source`: the comment
// that marks it as prsloom-md's own, CR LF included.
std::string VarFileHeader(std::string_view source);

// The variable file: the header for `source`, one "name=value" line per entry
// of `values`, then each of `blocks` as a multi-line value, its Value being
// HTML with lines ended by LF. Every line ends with CR LF; a line of a block
// that would be exactly "$" becomes "&#36;".
std::string VarFileText(std::string_view source, const std::vector<VarLine>& values,
                        const std::vector<VarLine>& blocks);

// The two parts of that text: the header and the values, then the blocks.
std::string VarFileText(std::string_view source, const std::vector<VarLine>& values);
std::string VarBlocksText(const std::vector<VarLine>& blocks);

}  // namespace prsloom

#endif  // PRSLOOM_MD_VAR_TEXT_H_
