/*
 * Scans a style sheet once from left to right and collects the addresses it names, each with the
 * offset where its text starts. The loop in CssUrls decides at each position what begins there;
 * the readers take the position by pointer and leave it past what they read, so the loop resumes
 * behind it. Comments, strings and escapes are stepped over whole, so a url( inside one yields
 * nothing.
 */
#include "site/css_urls.h"

namespace prsloom {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

bool IsNameChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '\\' || u >= 0x80;
}

bool StartsWithWord(std::string_view css, std::size_t at, std::string_view word) {
  if (css.size() - at < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    char c = css[at + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != word[i]) return false;
  }
  // The byte before must not belong to a name, so "myurl(" does not match.
  return at == 0 || !IsNameChar(css[at - 1]);
}

// Reads the text from `*at` up to the byte `end` (a quote, or ")" for an
// unquoted url), undoing escapes; `*at` ends past it, or at the end of `css`.
std::string ReadUntil(std::string_view css, std::size_t* at, char end) {
  std::string text;
  while (*at < css.size() && css[*at] != end) {
    if (end != ')' && (css[*at] == '\n')) break;  // a string cannot span lines
    // The byte after a backslash is taken as it is, even the end byte: an unquoted a\)b gives a)b.
    // A backslash before a line end vanishes with it.
    if (css[*at] == '\\' && *at + 1 < css.size()) {
      ++*at;
      if (css[*at] == '\n') {
        ++*at;
        continue;
      }
    }
    text += css[(*at)++];
  }
  if (*at < css.size() && css[*at] == end) ++*at;
  return text;
}

std::size_t SkipBlanks(std::string_view css, std::size_t at) {
  while (at < css.size() && IsBlank(css[at])) ++at;
  return at;
}

// A quoted string at `*at`, if there is one.
bool ReadString(std::string_view css, std::size_t* at, CssUrl* url) {
  if (*at >= css.size() || (css[*at] != '"' && css[*at] != '\'')) return false;
  const char quote = css[(*at)++];
  // Taken after the quote is passed: for url( "a.png" ) at 0 the quote is at 5 and Offset is 6.
  url->Offset = *at;
  url->Url = ReadUntil(css, at, quote);
  return true;
}

}  // namespace

std::vector<CssUrl> CssUrls(std::string_view css) {
  std::vector<CssUrl> urls;
  std::size_t at = 0;
  while (at < css.size()) {
    const char c = css[at];
    if (c == '/' && at + 1 < css.size() && css[at + 1] == '*') {
      const std::size_t end = css.find("*/", at + 2);
      at = end == std::string_view::npos ? css.size() : end + 2;
    } else if (c == '"' || c == '\'') {
      CssUrl ignored;
      ReadString(css, &at, &ignored);
    } else if (c == '\\') {
      at += 2;
    } else if (StartsWithWord(css, at, "url(")) {
      std::size_t inside = SkipBlanks(css, at + 4);
      CssUrl url;
      if (!ReadString(css, &inside, &url)) {
        url.Offset = inside;
        url.Url = ReadUntil(css, &inside, ')');
        while (!url.Url.empty() && IsBlank(url.Url.back())) url.Url.pop_back();
      }
      urls.push_back(std::move(url));
      at = inside;
    } else if (StartsWithWord(css, at, "@import")) {
      std::size_t next = SkipBlanks(css, at + 7);
      CssUrl url;
      // Before url(...) there is no quote, so nothing is added here and the next turn of the loop
      // reads it.
      if (ReadString(css, &next, &url)) urls.push_back(std::move(url));
      at = next;
    } else {
      ++at;
    }
  }
  return urls;
}

}  // namespace prsloom
