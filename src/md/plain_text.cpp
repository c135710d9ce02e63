/*
 * Turns HTML into one line of plain text of at most `limit` bytes, in a single pass over the
 * input. Tags are dropped, though those of block-like elements leave a blank, and character
 * references are decoded to UTF-8 straight into the result. One flag, shared by tags and literal
 * blanks, keeps runs of them down to a single blank. The pass stops soon after the limit is
 * exceeded, and the tail is then cut at a blank or a character boundary.
 */
#include "md/plain_text.h"

#include <cstdint>

namespace prsloom {

namespace {

void AppendUtf8(std::string& out, std::uint32_t code) {
  // Zero, surrogates and values past the Unicode range have no valid use here, so they become
  // U+FFFD and the output stays well-formed UTF-8.
  if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    // Three bytes carry 4, 6 and 6 bits: 0x2014 becomes E2 80 94.
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The character reference at `at` ("&amp;", "&#94;", "&#x2014;"), resolved
// into `out`; the length it took, or 0 for an "&" that starts none.
std::size_t TakeReference(std::string_view html, std::size_t at, std::string& out) {
  static const struct {
    std::string_view Name;
    std::string_view Text;
  } Named[] = {{"amp;", "&"}, {"lt;", "<"}, {"gt;", ">"}, {"quot;", "\""}, {"apos;", "'"},
               {"nbsp;", "\xC2\xA0"}};
  const std::string_view rest = html.substr(at + 1);
  for (const auto& named : Named) {
    // The names include their ";", so "&amp" without one does not match.
    if (rest.substr(0, named.Name.size()) == named.Name) {
      out += named.Text;
      return named.Name.size() + 1;
    }
  }
  if (rest.empty() || rest[0] != '#') return 0;
  const bool hex = rest.size() > 1 && (rest[1] == 'x' || rest[1] == 'X');
  std::size_t i = hex ? 2 : 1;
  std::uint32_t code = 0;
  const std::size_t first = i;
  // Eight digits at most keep `code` within 32 bits, even for FFFFFFFF; a ninth leaves no ";" at
  // `i`, and the reference is refused.
  for (; i < rest.size() && i < first + 8; ++i) {
    const char c = rest[i];
    std::uint32_t digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<std::uint32_t>(c - '0');
    } else if (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
      digit = static_cast<std::uint32_t>((c | 0x20) - 'a' + 10);
    } else {
      break;
    }
    code = code * (hex ? 16 : 10) + digit;
  }
  if (i == first || i >= rest.size() || rest[i] != ';') return 0;
  AppendUtf8(out, code);
  // `i` is the index of ";" in `rest`, which starts after the "&": for "&#94;" it is 3, and the
  // length is 5.
  return i + 2;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// True for the tag `tag` ("<p>", "</li>") of an element that parts words.
bool PartsWords(std::string_view tag) {
  std::size_t i = 1;
  if (i < tag.size() && tag[i] == '/') ++i;
  std::size_t end = i;
  while (end < tag.size() && ((tag[end] >= 'a' && tag[end] <= 'z') || (tag[end] >= '0' && tag[end] <= '9'))) ++end;
  const std::string_view name = tag.substr(i, end - i);
  for (const std::string_view block : {"p", "div", "h1", "h2", "h3", "h4", "h5", "h6", "li", "ul",
                                       "ol", "pre", "blockquote", "table", "tr", "td", "th", "br",
                                       "hr", "dt", "dd", "section", "img"}) {
    if (name == block) return true;
  }
  return false;
}

}  // namespace

std::string PlainTextOfHtml(std::string_view html, std::size_t limit) {
  std::string text;
  bool blank = true;  // no blank at the start
  // Going one step past `limit` is what tells a text that needs cutting from one that just fits.
  for (std::size_t i = 0; i < html.size() && text.size() <= limit;) {
    const char c = html[i];
    if (c == '<') {
      const std::size_t end = html.find('>', i);
      // A "<" that is never closed drops the rest of the input.
      const std::size_t next = end == std::string_view::npos ? html.size() : end + 1;
      const std::string_view tag = html.substr(i, next - i);
      i = next;
      // A heading's link to itself is no text of the post.
      if (tag.rfind("<a class=\"anchor\"", 0) == 0) {
        const std::size_t close = html.find("</a>", i);
        i = close == std::string_view::npos ? html.size() : close + 4;
      }
      if (!PartsWords(tag)) continue;
      if (!blank) {
        text += ' ';
        blank = true;
      }
      continue;
    }
    if (IsBlank(c)) {
      if (!blank) text += ' ';
      blank = true;
      ++i;
      continue;
    }
    blank = false;
    if (c == '&') {
      const std::size_t taken = TakeReference(html, i, text);
      if (taken != 0) {
        i += taken;
        continue;
      }
    }
    text += c;
    ++i;
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  if (text.size() <= limit) return text;
  // The search includes the byte at `limit`, so a word ending right there stays whole: "one two"
  // with limit 3 gives "one".
  std::size_t cut = text.rfind(' ', limit);
  if (cut == std::string::npos || cut == 0) {
    cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  }
  text.resize(cut);
  return text;
}

}  // namespace prsloom
