/*
 * Builds the text of a variable file in a fixed order: the header comment, one "name=value" line
 * per value, then the multi-line blocks. Values are added as given, so callers must have protected
 * them, whereas the lines of blocks are protected here.
 */
#include "md/var_text.h"

#include "base/var_value.h"

namespace prsloom {

// SourceOfVarFile splits this line at the second semicolon, so the words before the name must not
// contain another one.
std::string VarFileHeader(std::string_view source) {
  // A comment is one line whatever the name holds.
  return "; Written by prsloom-md from " + ProtectValue(source) +
         "; edits here are lost at its next run.\r\n";
}

std::string VarFileText(std::string_view source, const std::vector<VarLine>& values,
                        const std::vector<VarLine>& blocks) {
  return VarFileText(source, values) + VarBlocksText(blocks);
}

std::string VarFileText(std::string_view source, const std::vector<VarLine>& values) {
  std::string out = VarFileHeader(source);
  for (const VarLine& value : values) {
    out += value.Name;
    out += '=';
    out += value.Value;
    out += "\r\n";
  }
  return out;
}

std::string VarBlocksText(const std::vector<VarLine>& blocks) {
  std::size_t size = 0;
  // Only a guess to save reallocations: 1600 bytes reserve 16 + 1600 + 100.
  for (const VarLine& block : blocks) size += 16 + block.Value.size() + block.Value.size() / 16;
  std::string out;
  out.reserve(size);
  for (const VarLine& block : blocks) {
    out += '$';
    out += block.Name;
    out += "\r\n";
    const std::string_view html = block.Value;
    std::size_t start = 0;
    // A final line break adds no empty line, and an empty block is just its opening and closing
    // lines.
    while (start < html.size()) {
      std::size_t end = html.find('\n', start);
      if (end == std::string_view::npos) end = html.size();
      AppendProtectedBodyLine(out, html.substr(start, end - start));
      out += "\r\n";
      start = end + 1;
    }
    out += "$\r\n";
  }
  return out;
}

}  // namespace prsloom
