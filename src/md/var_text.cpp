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

std::string VarFileText(std::string_view source, const std::vector<VarLine>& values,
                        std::string_view bodyHtml) {
  std::string out;
  out.reserve(bodyHtml.size() + bodyHtml.size() / 16 + 256);
  out += "; Written by prsloom-md from ";
  // A comment is one line whatever the name holds.
  out += ProtectValue(source);
  out += "; edits here are lost at its next run.\r\n";
  for (const VarLine& value : values) {
    out += value.Name;
    out += '=';
    out += value.Value;
    out += "\r\n";
  }
  out += "$body\r\n";
  std::size_t start = 0;
  while (start < bodyHtml.size()) {
    std::size_t end = bodyHtml.find('\n', start);
    if (end == std::string_view::npos) end = bodyHtml.size();
    AppendBodyLine(out, bodyHtml.substr(start, end - start));
    start = end + 1;
  }
  out += "$\r\n";
  return out;
}

}  // namespace prsloom
