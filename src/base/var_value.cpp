#include "base/var_value.h"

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

}  // namespace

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

void AppendProtectedBodyLine(std::string& out, std::string_view line) {
  if (line == "$") {
    out += "&#36;";
    return;
  }
  // The bytes between references go in as whole runs.
  std::size_t runStart = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char* reference = ReferenceFor(line[i]);
    if (reference == nullptr) continue;
    out.append(line.data() + runStart, i - runStart);
    out += reference;
    runStart = i + 1;
  }
  out.append(line.data() + runStart, line.size() - runStart);
}

}  // namespace prsloom
