#include "md/front_matter.h"

#include <optional>
#include <unordered_set>
#include <utility>

#include "base/shown_text.h"
#include "formats/flatten.h"
#include "formats/json_reader.h"
#include "formats/toml_reader.h"
#include "formats/yaml_reader.h"
#include "md/md_stop.h"
#include "text/string_ops.h"

namespace prsloom {

namespace {

const char* const ReservedKeys[] = {
    "body",  "source",          "prev",     "next",         "prev_link",  "next_link", "toc",
    "words", "reading_minutes", "date_iso", "date_display", "updated_iso"};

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
  std::string report = ShownName(fileName) + ":" + DecimalText(lineNumber) + ": ";
  report += what;
  throw MdStop{report};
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

std::string LowerKey(std::string_view key) {
  std::string lower(key);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// A line that opens or closes front matter: `mark` and nothing but blanks.
bool IsMarkLine(std::string_view line, std::string_view mark) {
  return line.substr(0, mark.size()) == mark && TrimBlanks(line.substr(mark.size())).empty();
}

// The forms of front matter, by their first line.
enum class FrontForm { None, Yaml, Toml, Json };

// Where the front matter of `rest` is: its text, the line of the file on
// which that text starts, and where the body starts. Stops when it never ends.
struct FrontPlace {
  FrontForm Form = FrontForm::None;
  std::string_view Text;
  unsigned long FirstLine = 1;
  std::size_t BodyStart = 0;
};

// JSON front matter is one object from the first byte to the "}" that closes
// it, which ends its line.
bool FindJsonEnd(std::string_view rest, FrontPlace& place) {
  int depth = 0;
  bool inString = false, escaped = false;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    const char c = rest[i];
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      ++depth;
    } else if ((c == '}' || c == ']') && --depth == 0) {
      place.Text = rest.substr(0, i + 1);
      const TextLine tail = LineAt(rest, i + 1);
      place.BodyStart = TrimBlanks(tail.Bytes).empty() ? tail.Next : i + 1;
      return true;
    }
  }
  return false;
}

FrontPlace PlaceOfFrontMatter(const std::string& fileName, std::string_view rest) {
  FrontPlace place;
  const TextLine opening = LineAt(rest, 0);
  const bool yaml = IsMarkLine(opening.Bytes, "---");
  const bool toml = IsMarkLine(opening.Bytes, "+++");
  if (yaml || toml) {
    place.Form = yaml ? FrontForm::Yaml : FrontForm::Toml;
    place.FirstLine = 2;
    // The closing line first: front matter that never closes is reported as
    // such, not by the first of its lines that reads wrong. YAML may close
    // with "..." too.
    std::size_t closing = opening.Next;
    while (closing < rest.size()) {
      const std::string_view line = LineAt(rest, closing).Bytes;
      if (IsMarkLine(line, yaml ? "---" : "+++") || (yaml && IsMarkLine(line, "..."))) break;
      closing = LineAt(rest, closing).Next;
    }
    if (closing >= rest.size()) {
      StopAtLine(fileName, 1,
                 yaml ? "the front matter opened here has no closing \"---\" line"
                      : "the front matter opened here has no closing \"+++\" line");
    }
    place.Text = rest.substr(opening.Next, closing - opening.Next);
    place.BodyStart = LineAt(rest, closing).Next;
    return place;
  }
  // "{" and then a key or "}": a template tag such as "{%" or "{{" is Markdown.
  const std::string_view first = TrimBlanks(opening.Bytes);
  const std::size_t next = first.find_first_not_of(" \t", 1);
  if (!first.empty() && first[0] == '{' &&
      (next == std::string_view::npos || first[next] == '"' || first[next] == '}')) {
    place.Form = FrontForm::Json;
    if (!FindJsonEnd(rest, place)) {
      StopAtLine(fileName, 1, "the front matter opened here has no closing \"}\"");
    }
  }
  return place;
}

const char* FormName(FrontForm form) {
  return form == FrontForm::Yaml ? "YAML" : form == FrontForm::Toml ? "TOML" : "JSON";
}

// Stops with the parser's place in the file, what it found, and the line it read.
[[noreturn]] void StopAtParseError(const std::string& fileName, const FrontPlace& place,
                                   const DocError& error) {
  const unsigned long line = error.Line == 0 ? place.FirstLine : place.FirstLine + error.Line - 1;
  std::string report = ShownName(fileName) + ":" + DecimalText(line);
  if (error.Column != 0) report += ":" + DecimalText(error.Column);
  report += ": invalid ";
  report += FormName(place.Form);
  report += " front matter: " + error.Message;
  if (error.Line != 0) {
    std::size_t at = 0;
    for (unsigned long n = 1; n < error.Line && at < place.Text.size(); ++n) {
      at = LineAt(place.Text, at).Next;
    }
    std::string_view read = LineAt(place.Text, at).Bytes;
    constexpr std::size_t Shown = 60;
    const bool cut = read.size() > Shown;
    std::string shown = ShownName(read.substr(0, Shown));
    report += " (the line reads \"" + shown + (cut ? "..." : "") + "\")";
  }
  throw MdStop{report};
}

// The field of `flat`, or nothing, with a warning in `warnings`, for a key
// that prsloom-md writes itself.
std::optional<FrontField> FieldOf(const std::string& fileName, const FrontPlace& place,
                                  FlatValue flat, std::unordered_set<std::string>& seen,
                                  std::vector<std::string>& warnings) {
  const unsigned long line = flat.Line == 0 ? place.FirstLine : place.FirstLine + flat.Line - 1;
  // Appended piece by piece: g++ 12 at -O3 warns wrongly about "\"" + text.
  std::string shownKey = "\"";
  shownKey += ShownName(flat.Key);
  shownKey += '"';
  // Jekyll and Hugo take keys such as "og:image" that no template here can
  // name: such a key is left out with a word, and the post still builds.
  if (!IsUsableKey(flat.Key)) {
    warnings.push_back(ShownName(fileName) + ":" + DecimalText(line) + ": warning: " + shownKey +
                       " cannot be a variable name (letters, digits, \"_\" and \"-\", "
                       "starting with a letter or \"_\"): it is left out");
    return std::nullopt;
  }
  if (IsReservedKey(flat.Key)) {
    warnings.push_back(ShownName(fileName) + ":" + DecimalText(line) + ": warning: " + shownKey +
                       " is a value that prsloom-md writes itself: the front matter's is left out");
    return std::nullopt;
  }
  FrontField field;
  field.Key = LowerKey(flat.Key);
  if (!seen.insert(field.Key).second) StopAtLine(fileName, line, shownKey + " is given twice");
  field.Value = std::move(flat.Value);
  field.Items = std::move(flat.Items);
  field.IsList = flat.IsList;
  field.Line = line;
  return field;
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
  SplitPost post{{}, text, {}};
  std::string_view rest = text;
  if (rest.substr(0, 3) == "\xEF\xBB\xBF") rest.remove_prefix(3);  // a byte-order mark
  const FrontPlace place = PlaceOfFrontMatter(fileName, rest);
  if (place.Form == FrontForm::None) return post;
  DocNode root;
  DocError error;
  const bool read = place.Form == FrontForm::Yaml   ? ReadYaml(place.Text, root, error)
                    : place.Form == FrontForm::Toml ? ReadToml(place.Text, root, error)
                                                    : ReadJson(place.Text, root, error);
  if (!read) StopAtParseError(fileName, place, error);
  std::vector<FlatValue> values;
  if (!FlattenDoc(root, values, error)) StopAtParseError(fileName, place, error);
  std::unordered_set<std::string> seen;
  seen.reserve(values.size());
  post.Fields.reserve(values.size());
  for (FlatValue& value : values) {
    std::optional<FrontField> field =
        FieldOf(fileName, place, std::move(value), seen, post.Warnings);
    if (field) post.Fields.push_back(std::move(*field));
  }
  post.Body = rest.substr(place.BodyStart);
  return post;
}

}  // namespace prsloom
