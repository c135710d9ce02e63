#include "md/front_matter.h"

#include "text/fatal_stop.h"
#include "text/string_ops.h"

namespace prsloom {

namespace {

const char* const ReservedKeys[] = {
    "body", "slug",  "source",          "prev",     "next",        "prev_link", "next_link",
    "toc",  "words", "reading_minutes", "date_iso", "date_display"};

const char* const TakenForms =
    "this line is YAML that prsloom-md does not take: it takes \"key: value\" lines, and lists "
    "written \"key: a, b\", \"key: [a, b]\" or \"key:\" over lines \"- a\"";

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

// Splits at the commas that are outside quotes; each item trimmed and unquoted.
std::vector<std::string> SplitItems(std::string_view text) {
  std::vector<std::string> items;
  char quote = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    const char c = i < text.size() ? text[i] : ',';
    if (quote != 0) {
      if (c == quote) quote = 0;
      if (i < text.size()) continue;
    } else if (c == '"' || c == '\'') {
      if (TrimBlanks(text.substr(start, i - start)).empty()) quote = c;
      continue;
    }
    if (c != ',') continue;
    const std::string_view item = Unquote(TrimBlanks(text.substr(start, i - start)));
    if (!item.empty()) items.emplace_back(item);
    start = i + 1;
  }
  return items;
}

std::string JoinItems(const std::vector<std::string>& items) {
  std::string joined;
  for (const std::string& item : items) {
    if (!joined.empty()) joined += ", ";
    joined += item;
  }
  return joined;
}

bool IsBlockScalar(std::string_view value) {
  return value == "|" || value == ">" || value == "|-" || value == ">-" || value == "|+" ||
         value == ">+";
}

// "[a, b]" as a list; other YAML of a value that is not plain text stops.
void TakeValue(const std::string& fileName, unsigned long lineNumber, std::string_view value,
               FrontField& field) {
  const bool flowList = !value.empty() && value.front() == '[';
  if (IsBlockScalar(value) || (!value.empty() && value.front() == '{') ||
      (flowList &&
       (value.back() != ']' ||
        value.substr(1, value.size() - 2).find_first_of("[]{}") != std::string_view::npos))) {
    StopAtLine(fileName, lineNumber, TakenForms);
  }
  if (flowList) {
    field.IsList = true;
    field.Items = SplitItems(value.substr(1, value.size() - 2));
    field.Value = JoinItems(field.Items);
  } else {
    field.Value = Unquote(value);
  }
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
  FrontField field;
  field.Key = std::string(key);
  field.Line = lineNumber;
  TakeValue(fileName, lineNumber, TrimBlanks(line.substr(colon + 1)), field);
  fields.push_back(std::move(field));
}

// A "- item" line adds to the list of the key above it, which has no value of
// its own; an indented line of any other form would be nested YAML.
void AddItem(const std::string& fileName, unsigned long lineNumber, std::string_view trimmed,
             bool listOpen, std::vector<FrontField>& fields) {
  const bool item =
      trimmed == "-" || (trimmed.size() >= 2 && trimmed[0] == '-' && IsBlank(trimmed[1]));
  if (!item || !listOpen) StopAtLine(fileName, lineNumber, TakenForms);
  FrontField& field = fields.back();
  const std::string_view value = Unquote(TrimBlanks(trimmed.substr(1)));
  field.IsList = true;
  if (!value.empty()) field.Items.emplace_back(value);
  field.Value = JoinItems(field.Items);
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

std::vector<std::string> ItemsOf(const FrontField& field) {
  return field.IsList ? field.Items : SplitItems(field.Value);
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
  bool listOpen = false;  // the last key had no value, or items so far
  for (std::size_t at = opening.Next; at < closing; at = LineAt(rest, at).Next) {
    const std::string_view line = LineAt(rest, at).Bytes;
    ++lineNumber;
    const std::string_view trimmed = TrimBlanks(line);
    if (trimmed.empty() || trimmed[0] == '#') continue;
    if (IsBlank(line[0]) || trimmed[0] == '-') {
      AddItem(fileName, lineNumber, trimmed, listOpen, post.Fields);
    } else {
      AddField(fileName, lineNumber, line, post.Fields);
      listOpen = post.Fields.back().Value.empty() && !post.Fields.back().IsList;
    }
  }
  post.Body = rest.substr(LineAt(rest, closing).Next);
  return post;
}

}  // namespace prsloom
