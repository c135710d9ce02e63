/*
 * Finds where a request's head ends, then takes the head apart line by line and rebuilds it for
 * the parser. The two entry points share no state: HeadEnd only locates the blank line, while
 * CheckHead splits, validates and copies in one pass. Its output grows as lines pass, so a false
 * result can leave a partial head behind.
 */
#include "serve/http_head.h"

#include <algorithm>
#include <vector>

#include "base/ascii_text.h"

namespace prsloom {
namespace {

// A byte that may be part of a header's name.
bool IsNameByte(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return c != 0 &&
         std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

// A byte that may be part of a value or the request line: no controls but a
// tab, so no NUL and no CR other than the one before the line's LF.
bool IsTextByte(unsigned char c) { return c == '\t' || (c >= 0x20 && c != 0x7f); }

bool IsTextLine(std::string_view line) {
  for (char c : line)
    if (!IsTextByte(static_cast<unsigned char>(c))) return false;
  return true;
}

// Method, target and version, one blank apart.
bool IsRequestLine(std::string_view line) {
  size_t first = line.find(' ');
  // A missing first blank makes `second` npos too, so one test covers both. Two blanks in a row
  // give second == first + 1, an empty target.
  size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
  if (first == 0 || second == std::string_view::npos || second == first + 1) return false;
  std::string_view version = line.substr(second + 1);
  return IsTextLine(line) && (version == "HTTP/1.1" || version == "HTTP/1.0");
}

// The values of a Content-Length header, all the same digits.
bool SameLengths(std::string_view value, std::string* length) {
  size_t start = 0;
  // `<=` gives a trailing comma one more, empty item, so "5," fails just as an empty value does.
  // Items compare as text: "5, 5" passes, "5, 05" does not.
  while (start <= value.size()) {
    size_t comma = std::min(value.find(',', start), value.size());
    std::string_view item = value.substr(start, comma - start);
    while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
    while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
    if (item.empty() || item.find_first_not_of("0123456789") != std::string_view::npos)
      return false;
    if (!length->empty() && *length != item) return false;
    *length = std::string(item);
    start = comma + 1;
  }
  return true;
}

}  // namespace

size_t HeadEnd(std::string_view text, size_t from) {
  // `at` is the LF ending the line before the blank one, so `from` must not lie past it. In
  // "A\r\n\r\n", `at` is 2 and the result 5.
  for (size_t at = text.find('\n', from); at != std::string_view::npos;
       at = text.find('\n', at + 1)) {
    if (at + 1 < text.size() && text[at + 1] == '\n') return at + 2;
    if (at + 2 < text.size() && text[at + 1] == '\r' && text[at + 2] == '\n') return at + 3;
  }
  return std::string_view::npos;
}

bool CheckHead(std::string_view head, std::string* rewritten, std::string* range) {
  rewritten->clear();
  range->clear();
  std::vector<std::string_view> lines;
  for (size_t start = 0; start < head.size();) {
    size_t end = std::min(head.find('\n', start), head.size());
    std::string_view line = head.substr(start, end - start);
    // Only one CR is dropped; a second stays in the line and fails the text check.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    start = end + 1;
    if (!line.empty()) lines.push_back(line);
  }
  if (lines.empty() || !IsRequestLine(lines[0])) return false;
  *rewritten = std::string(lines[0]) + "\r\n";
  int hosts = 0;
  std::string length;
  for (size_t i = 1; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    size_t colon = line.find(':');
    if (colon == 0 || colon == std::string_view::npos) return false;
    std::string_view name = line.substr(0, colon);
    // A folded line fails here or at the colon test, because its leading blank is no name byte.
    for (char c : name)
      if (!IsNameByte(static_cast<unsigned char>(c))) return false;
    std::string_view value = line.substr(colon + 1);
    if (!IsTextLine(value)) return false;
    if (EqualIgnoringAsciiCase(name, "Host")) ++hosts;
    // `length` outlives the iteration, so repeated headers must agree with each other too.
    if (EqualIgnoringAsciiCase(name, "Content-Length") && !SameLengths(value, &length)) return false;
    if (EqualIgnoringAsciiCase(name, "Range")) {
      if (!range->empty()) *range += ',';
      *range += value;
      // Left out of the rewritten head; ParseHead adds the joined value back after parsing.
      continue;
    }
    *rewritten += line;
    *rewritten += "\r\n";
  }
  *rewritten += "\r\n";
  // IsRequestLine has fixed the ending, so the last three characters are the version number.
  bool oneOne = lines[0].substr(lines[0].size() - 3) == "1.1";
  return hosts == 1 || (hosts == 0 && !oneOne);
}

}  // namespace prsloom
