// Scans any bytes as a page and as a style sheet, as prsloom-site check does,
// and checks what the check relies on to place its errors: every offset lies
// in the input, and a value marked verbatim stands there as it is.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "site/css_urls.h"
#include "site/html_pieces.h"
#include "site/html_scan.h"

namespace {

using namespace prsloom;

void Require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "site_scan_fuzz: %s\n", what);
  std::abort();
}

void CheckValues(std::string_view text, const std::vector<HtmlValue>& values) {
  for (const HtmlValue& value : values) {
    Require(value.Offset <= text.size(), "an offset past the page");
    if (value.Verbatim)
      Require(text.substr(value.Offset, value.Value.size()) == value.Value,
              "a verbatim value that the page does not hold at its offset");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const HtmlScan scan = ScanHtml(text);
  size_t at = 0;
  for (const HtmlPiece& piece : SplitDeepPage(text)) {
    Require(piece.Start == at && piece.End >= piece.Start, "pieces that do not follow one another");
    at = piece.End;
  }
  Require(at == text.size(), "pieces that do not cover the page");
  for (const HtmlSpan& span : scan.Texts)
    Require(span.Offset + span.Size <= text.size(), "a text past the page");
  CheckValues(text, scan.Links);
  CheckValues(text, scan.Styles);
  for (const CssUrl& url : CssUrls(text)) Require(url.Offset <= text.size(), "a url past the text");
  return 0;
}
