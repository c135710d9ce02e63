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
  std::string Attribute;   // "href", "src", "srcset", "poster"; "style" for CSS; "refresh"
  std::string Value;       // with character references decoded
  std::size_t Offset = 0;  // where the value starts in the page, after its quote
  bool Verbatim = false;   // the page holds Value as it is, so offsets within it hold
};

// Bytes of the page as it holds them.
struct HtmlSpan {
  std::size_t Offset = 0;
  std::size_t Size = 0;
};

struct HtmlScan {
  std::vector<HtmlValue> Links;  // in the order of the page; "refresh" for a meta refresh's address
  std::vector<HtmlValue> Styles;  // <style> elements and style attributes
  std::vector<std::string> Ids;   // every id, and the name of every <a>
  bool HasBase = false;           // the page has a <base href>, the first one being Base
  HtmlValue Base;
  std::vector<HtmlSpan> Texts;  // text and attribute values outside <pre>, <code>,
                                // <script> and <style>, in the order of the page
};

// Parses `page` as a browser would (any bytes; a page that is no valid HTML
// still gives its tree) and collects what it links to, in time linear in the
// page however deep it nests (html_pieces.h).
HtmlScan ScanHtml(std::string_view page);

}  // namespace prsloom

#endif  // PRSLOOM_SITE_HTML_SCAN_H_
