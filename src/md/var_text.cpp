/*
 * Builds the text of variable files as strings. ReferenceFor decides which bytes need a reference,
 * both for one-line values (ProtectValue) and for the lines of blocks (AppendProtected).
 * VarBlocksText protects its HTML itself, whereas VarFileText protects only the source name and
 * expects values that already went through ProtectValue.
 */
#include "md/var_text.h"

namespace prsloom {

namespace {

constexpr char CtrlZ = 26;

// The character reference for a byte that prsloom would not keep, or null:
// "^" and "~" open references, a CR vanishes and a Ctrl-Z ends the file.
const char* ReferenceFor(char c) {
  switch (c) {
    case '^':
      return "&#94;";
    case '~':
      return "&#126;";
    case '\r':
      return "&#13;";
    case CtrlZ:
      return "&#26;";
    default:
      return nullptr;
  }
}

// Appends `text` with every such byte written as its reference; the bytes
// between them go in as whole runs.
void AppendProtected(std::string& out, std::string_view text) {
  // Everything before runStart is already in `out`. For "a^b" the loop appends "a" and "&#94;",
  // and the append after it adds "b".
  std::size_t runStart = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char* reference = ReferenceFor(text[i]);
    if (reference == nullptr) continue;
    out.append(text.data() + runStart, i - runStart);
    out += reference;
    runStart = i + 1;
  }
  out.append(text.data() + runStart, text.size() - runStart);
}

void AppendBodyLine(std::string& out, std::string_view line) {
  // ReferenceFor does not cover "$", because only a line of nothing else matters: "$5" goes in
  // unchanged.
  if (line == "$") {
    out += "&#36;";  // the only line that would end the value
  } else {
    AppendProtected(out, line);
  }
  out += "\r\n";
}

}  // namespace

std::string EscapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Each input byte is looked at once, so the "&" of a reference just written is not escaped
  // again.
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string ProtectValue(std::string_view html) {
  std::string out;
  out.reserve(html.size());
  std::size_t runStart = 0;
  for (std::size_t i = 0; i < html.size(); ++i) {
    const char c = html[i];
    const char* reference = ReferenceFor(c);
    // LF is handled here and not in ReferenceFor, as block lines have been split at LF before they
    // are protected. A ":" is replaced only before "=": "a:=b" becomes "a&#58;=b", while "a: b"
    // stays.
    if (c == '\n') {
      reference = "&#10;";
    } else if (c == ':' && i + 1 < html.size() && html[i + 1] == '=') {
      reference = "&#58;";
    }
    if (reference == nullptr) continue;
    out.append(html.data() + runStart, i - runStart);
    out += reference;
    runStart = i + 1;
  }
  out.append(html.data() + runStart, html.size() - runStart);
  return out;
}

std::string VarFileHeader(std::string_view source) {
  // A comment is one line whatever the name holds.
  return "; Written by prsloom-md from " + ProtectValue(source) +
         "; edits here are lost at its next run.\r\n";
}

std::string VarFileText(std::string_view source, const std::vector<VarLine>& values,
                        const std::vector<VarLine>& blocks) {
  // The blocks must come last: the render cache keeps their size on the understanding that they
  // end the file.
  return VarFileText(source, values) + VarBlocksText(blocks);
}

std::string VarFileText(std::string_view source, const std::vector<VarLine>& values) {
  std::string out = VarFileHeader(source);
  for (const VarLine& value : values) {
    out += value.Name;
    out += '=';
    // The value goes in as it is; an LF left in it would break the line in two.
    out += value.Value;
    out += "\r\n";
  }
  return out;
}

std::string VarBlocksText(const std::vector<VarLine>& blocks) {
  std::size_t size = 0;
  // An estimate that only saves reallocations: 16 bytes for the name and marks, and a sixteenth
  // for CRs and references. A 1600-byte value reserves 1716; a longer result still fits, as the
  // string grows.
  for (const VarLine& block : blocks) size += 16 + block.Value.size() + block.Value.size() / 16;
  std::string out;
  out.reserve(size);
  for (const VarLine& block : blocks) {
    out += '$';
    out += block.Name;
    out += "\r\n";
    const std::string_view html = block.Value;
    std::size_t start = 0;
    // An LF ends a line and does not start one: "a\nb\n" gives two lines, "a\n\nb" keeps its empty
    // middle line, and an empty value gives none. A CR before the LF stays in the line and becomes
    // "&#13;".
    while (start < html.size()) {
      std::size_t end = html.find('\n', start);
      if (end == std::string_view::npos) end = html.size();
      AppendBodyLine(out, html.substr(start, end - start));
      start = end + 1;
    }
    out += "$\r\n";
  }
  return out;
}

}  // namespace prsloom
