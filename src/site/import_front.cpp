/*
 * Finds the front matter block at the top of a text, hands it to the YAML, TOML or JSON reader,
 * and later puts new keys into the same text. ReadFrontMatter returns byte offsets together with
 * the values, and AddKeys cuts the text at those offsets, so both must be given the same bytes.
 * AddKeys does not look for a key that is there already; the caller must check.
 */
#include "site/import_front.h"

#include "formats/json_reader.h"
#include "formats/toml_reader.h"
#include "formats/yaml_reader.h"

namespace prsloom {
namespace {

// The end of the line that starts at `at`, past its line end.
size_t LineEnd(std::string_view text, size_t at) {
  // A last line without a line end gives text.size(), so the result never passes the end and the
  // loop in ReadFrontMatter can stop on it.
  const size_t end = text.find('\n', at);
  return end == std::string_view::npos ? text.size() : end + 1;
}

// The line at `at` without its line end and trailing blanks.
std::string_view LineText(std::string_view text, size_t at) {
  std::string_view line = text.substr(at, LineEnd(text, at) - at);
  while (!line.empty() &&
         (line.back() == '\n' || line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
    line.remove_suffix(1);
  return line;
}

// The byte after the "}" that closes the JSON object opening at `at`, or npos.
size_t JsonEnd(std::string_view text, size_t at) {
  // Braces and brackets share one depth, and those inside strings do not count: {"a": "}"} gives
  // 10, the byte after its last "}".
  int depth = 0;
  bool inString = false;
  for (size_t i = at; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      // The escaped character is skipped, so \" does not end the string.
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      ++depth;
    } else if (c == '}' || c == ']') {
      if (--depth == 0) return i + 1;
    }
  }
  return std::string_view::npos;
}

unsigned long LinesIn(std::string_view text) {
  unsigned long lines = 0;
  for (char c : text) lines += c == '\n' ? 1 : 0;
  return lines;
}

// `text` as a double-quoted string that YAML, TOML and JSON all read alike.
std::string Quoted(std::string_view text) {
  static const char Hex[] = "0123456789abcdef";
  std::string out = "\"";
  for (char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (byte < 0x20 || byte == 0x7f) {
      out += "\\u00";
      out += Hex[byte >> 4];
      out += Hex[byte & 15];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string ValueOf(const AddedKey& key) {
  // Only a single value can be bare; list items are quoted in every case. An empty list gives
  // "[]".
  if (!key.IsList) return key.Bare ? key.Text : Quoted(key.Text);
  std::string list = "[";
  for (size_t i = 0; i < key.Items.size(); ++i) list += (i == 0 ? "" : ", ") + Quoted(key.Items[i]);
  return list + "]";
}

}  // namespace

Result<FrontMatter> ReadFrontMatter(std::string_view text) {
  // The failure has no file name: the caller puts the path before the reason, which begins with
  // the line number.
  const auto wrong = [](std::string why) {
    return FailedFor("read the front matter", "", std::move(why));
  };
  Result<FrontMatter> result;
  FrontMatter* front = &result.Value;
  size_t start = 0;
  // A byte order mark is stepped over but stays in the text, ahead of any added keys.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") start = 3;
  const std::string_view first = LineText(text, start);
  size_t inner = 0, innerEnd = 0;
  unsigned long innerLine = 2;
  if (first == "---" || first == "+++") {
    front->Form = first == "---" ? FrontForm::Yaml : FrontForm::Toml;
    front->KeysAt = inner = LineEnd(text, start);
    unsigned long line = 2;
    for (size_t at = inner;; at = LineEnd(text, at), ++line) {
      if (at >= text.size())
        return wrong("1: the front matter has no closing \"" + std::string(first) + "\" line");
      const std::string_view here = LineText(text, at);
      if (here == first || (front->Form == FrontForm::Yaml && here == "...")) {
        innerEnd = at;
        front->BodyAt = LineEnd(text, at);
        front->BodyLine = line + 1;
        break;
      }
    }
  } else if (start < text.size() && text[start] == '{') {
    front->Form = FrontForm::Json;
    inner = start;
    innerLine = 1;
    innerEnd = JsonEnd(text, start);
    if (innerEnd == std::string_view::npos)
      return wrong("1: the JSON front matter has no closing \"}\"");
    front->KeysAt = start + 1;
    front->BodyAt = LineEnd(text, innerEnd);
    front->BodyLine = 1 + LinesIn(text.substr(0, front->BodyAt));
  } else {
    front->BodyAt = start;
    return result;
  }
  const std::string_view block = text.substr(inner, innerEnd - inner);
  DocError error;
  bool read = front->Form == FrontForm::Yaml   ? ReadYaml(block, front->Values, error)
              : front->Form == FrontForm::Toml ? ReadToml(block, front->Values, error)
                                               : ReadJson(block, front->Values, error);
  // Null is let through because a block with nothing in it is valid front matter.
  if (read && front->Values.Type != DocNode::Kind::Map &&
      front->Values.Type != DocNode::Kind::Null) {
    read = false;
    error =
        DocError{front->Values.Line, front->Values.Column, "the front matter is not a map of keys"};
  }
  if (read) return result;
  const unsigned long line = error.Line == 0 ? innerLine : innerLine + error.Line - 1;
  return wrong(std::to_string(line) +
               (error.Column == 0 ? "" : ":" + std::to_string(error.Column)) + ": " +
               error.Message);
}

std::string AddKeys(std::string_view text, const FrontMatter& front,
                    const std::vector<AddedKey>& keys) {
  if (keys.empty()) return std::string(text);
  // Added lines end as the opening line does.
  const size_t firstEnd = LineEnd(text, 0);
  const bool crlf = firstEnd >= 2 && text[firstEnd - 1] == '\n' && text[firstEnd - 2] == '\r';
  const std::string eol = crlf ? "\r\n" : "\n";
  std::string lines;
  if (front.Form == FrontForm::Json) {
    for (size_t i = 0; i < keys.size(); ++i) {
      // Each added member needs a comma after it, except the last one in an object that was empty,
      // where a comma before "}" would not be JSON.
      const bool last = i + 1 == keys.size() && front.Values.Members.empty();
      lines += eol + "  " + Quoted(keys[i].Key) + ": " + ValueOf(keys[i]) + (last ? "" : ",");
    }
  } else {
    const std::string between = front.Form == FrontForm::Toml ? " = " : ": ";
    for (const AddedKey& key : keys) lines += key.Key + between + ValueOf(key) + eol;
  }
  std::string out;
  if (front.Form == FrontForm::None) {
    // The new block goes in at BodyAt, which is 0, or 3 after a byte order mark.
    out = std::string(text.substr(0, front.BodyAt)) + "---" + eol + lines + "---" + eol;
    out += text.substr(front.BodyAt);
    return out;
  }
  out = std::string(text.substr(0, front.KeysAt)) + lines;
  out += text.substr(front.KeysAt);
  return out;
}

std::vector<std::string> WordsOf(const DocNode* node) {
  std::vector<std::string> words;
  if (node == nullptr) return words;
  if (node->Type == DocNode::Kind::List) {
    // Nested lists, maps and empty items are dropped without a message.
    for (const DocNode& item : node->Items)
      if (item.Type == DocNode::Kind::Scalar && !item.Text.empty()) words.push_back(item.Text);
  } else if (node->Type == DocNode::Kind::Scalar) {
    size_t at = 0;
    const std::string& text = node->Text;
    while (at < text.size()) {
      const size_t end = text.find(' ', at);
      // When no space is left, end - at is still a huge count, and substr stops at the end of the
      // text.
      const std::string word = text.substr(at, end - at);
      if (!word.empty()) words.push_back(word);
      if (end == std::string::npos) break;
      at = end + 1;
    }
  }
  return words;
}

}  // namespace prsloom
