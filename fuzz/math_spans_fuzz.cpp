// The math of a post: any text's spans are found in one pass and the text
// comes back byte for byte when its words are put back as written; every
// span holds its TeX, and the library's HTML of the protected text takes
// the spans back without a fault.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "md/markdown.h"
#include "md/math_spans.h"

namespace {

[[noreturn]] void Finding(const char* what) {
  std::fprintf(stderr, "math spans: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const prsloom::ProtectedMath math = prsloom::ProtectMath(text);
  if (prsloom::RestoreMathText(math.Text, math) != text) Finding("the text does not come back");
  for (const prsloom::MathSpan& span : math.Spans) {
    if (span.Tex.empty()) Finding("an empty span");
    if (span.Written.find(span.Tex) == std::string::npos) Finding("a span without its TeX");
  }
  prsloom::MarkdownOptions options;
  options.HeadingIds = true;
  const prsloom::RenderedPost rendered = prsloom::RenderMarkdown(math.Text, options);
  if (rendered.OverBudget) return 0;
  prsloom::RestoreMathHtml(rendered.Html, math);
  prsloom::RestoreMathHtml(rendered.Toc, math);
  return 0;
}
