#include "md/var_text.h"

namespace prsloom {

namespace {

constexpr char CtrlZ = 26;

// Appends `c`, or its character reference when prsloom would not keep it:
// "^" and "~" open references, a CR vanishes and a Ctrl-Z ends the file.
void AppendProtected(std::string& out, char c) {
  switch (c) {
    case '^':
      out += "&#94;";
      break;
    case '~':
      out += "&#126;";
      break;
    case '\r':
      out += "&#13;";
      break;
    case CtrlZ:
      out += "&#26;";
      break;
    default:
      out += c;
  }
}

void AppendBodyLine(std::string& out, std::string_view line) {
  if (line == "$") {
    out += "&#36;";  // the only line that would end the value
  } else {
    for (const char c : line) AppendProtected(out, c);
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
  for (std::size_t i = 0; i < html.size(); ++i) {
    const char c = html[i];
    if (c == '\n') {
      out += "&#10;";
    } else if (c == ':' && i + 1 < html.size() && html[i + 1] == '=') {
      out += "&#58;";
    } else {
      AppendProtected(out, c);
    }
  }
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
