#include "md/front_matter.h"

#include "text/fatal_stop.h"
#include "text/string_ops.h"

namespace prsloom {

namespace {

const char* const ReservedKeys[] = {"body", "slug", "source",    "summary",
                                    "prev", "next", "prev_link", "next_link"};

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// A quoted value loses its quotes; nothing inside them is an escape.
std::string_view Unquote(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

[[noreturn]] void StopAtLine(const std::string& fileName, unsigned long lineNumber,
                             std::string_view what) {
  std::string report = Printable(fileName) + ":" + DecimalText(lineNumber) + ": ";
  report += what;
  throw FatalStop{report};
}

// One line of the text: its bytes without the line end, and where the next
// line starts (text.size() after the last).
struct TextLine {
  std::string_view Bytes;
  std::size_t Next;
};

TextLine LineAt(std::string_view text, std::size_t start) {
  const std::size_t end = text.find('\n', start);
  TextLine line{
      text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start),
      end == std::string_view::npos ? text.size() : end + 1};
  if (!line.Bytes.empty() && line.Bytes.back() == '\r') line.Bytes.remove_suffix(1);
  return line;
}

void AddField(const std::string& fileName, unsigned long lineNumber, std::string_view line,
              std::vector<FrontField>& fields) {
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) {
    StopAtLine(fileName, lineNumber, "expected \"key: value\", found no \":\"");
  }
  const std::string_view key = line.substr(0, colon);
  // Appended piece by piece: g++ 12 at -O3 warns wrongly about "\"" + text.
  std::string shownKey = "\"";
  shownKey += Printable(key);
  shownKey += '"';
  if (!IsUsableKey(key)) {
    StopAtLine(fileName, lineNumber,
               shownKey +
                   " cannot be a variable name (letters, digits, \"_\" and \"-\", "
                   "starting with a letter or \"_\")");
  }
  if (IsReservedKey(key)) {
    StopAtLine(fileName, lineNumber, shownKey + " is a value that prsloom-md writes itself");
  }
  for (const FrontField& field : fields) {
    if (EqualIgnoringAsciiCase(field.Key, key)) {
      StopAtLine(fileName, lineNumber, shownKey + " is given twice");
    }
  }
  fields.push_back(
      {std::string(key), std::string(Unquote(TrimBlanks(line.substr(colon + 1)))), lineNumber});
}

}  // namespace

bool IsUsableKey(std::string_view key) {
  if (key.empty() || !(IsAsciiLetter(key[0]) || key[0] == '_')) return false;
  for (const char c : key) {
    if (!(IsAsciiLetter(c) || IsAsciiDigit(c) || c == '_' || c == '-')) return false;
  }
  return true;
}

bool IsReservedKey(std::string_view key) {
  for (const char* reserved : ReservedKeys) {
    if (EqualIgnoringAsciiCase(reserved, key)) return true;
  }
  return false;
}

SplitPost SplitFrontMatter(const std::string& fileName, std::string_view text) {
  SplitPost post{{}, text};
  std::string_view rest = text;
  if (rest.substr(0, 3) == "\xEF\xBB\xBF") rest.remove_prefix(3);  // a byte-order mark
  const TextLine opening = LineAt(rest, 0);
  if (opening.Bytes != "---") return post;
  // The closing line first: front matter that never closes is reported as
  // such, not by the first of its lines that reads wrong.
  std::size_t closing = opening.Next;
  while (closing < rest.size() && LineAt(rest, closing).Bytes != "---") {
    closing = LineAt(rest, closing).Next;
  }
  if (closing >= rest.size()) {
    StopAtLine(fileName, 1, "the front matter opened here has no closing \"---\" line");
  }
  unsigned long lineNumber = 1;
  for (std::size_t at = opening.Next; at < closing; at = LineAt(rest, at).Next) {
    const std::string_view line = LineAt(rest, at).Bytes;
    ++lineNumber;
    const std::string_view trimmed = TrimBlanks(line);
    if (!trimmed.empty() && trimmed[0] != '#') AddField(fileName, lineNumber, line, post.Fields);
  }
  post.Body = rest.substr(LineAt(rest, closing).Next);
  return post;
}

}  // namespace prsloom
