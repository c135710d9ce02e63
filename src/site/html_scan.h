// What prsloom-site check needs of an HTML page: the links it makes, the ids
// it holds and the style sheets written into it. The one unit that sees the
// HTML parser (gumbo); the rest of the check sees only these structs.
#ifndef PRSLOOM_SITE_HTML_SCAN_H_
#define PRSLOOM_SITE_HTML_SCAN_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace prsloom {

struct HtmlValue {
  std::string Attribute;  // "href", "src", "srcset", "poster"; "style" for CSS
  std::string Value;      // with character references decoded
  std::size_t Offset = 0; // where the value starts in the page, after its quote
  bool Verbatim = false;  // the page holds Value as it is, so offsets within it hold
};

// The parser's time grows with the square of the number of elements open at
// once, so a page that would hold more than this many open is not parsed.
inline constexpr std::size_t MaxOpenElements = 1000;

struct HtmlScan {
  bool TooDeep = false;           // the page was not parsed, for MaxOpenElements
  std::size_t TooDeepAt = 0;      // where the page passed the limit
  std::vector<HtmlValue> Links;   // in the order of the page
  std::vector<HtmlValue> Styles;  // <style> elements and style attributes
  std::vector<std::string> Ids;   // every id, and the name of every <a>
};

// Parses `page` as a browser would (any bytes; a page that is no valid HTML
// still gives its tree) and collects what it links to.
HtmlScan ScanHtml(std::string_view page);

}  // namespace prsloom

#endif  // PRSLOOM_SITE_HTML_SCAN_H_
