// Math in Markdown: $...$, $$...$$, \(...\) and \[...\] taken out of a post
// before the Markdown library sees it, each replaced by a word that the
// library passes through unchanged, and put back into the HTML afterwards,
// so no escape, emphasis or table cell can reach the TeX.
#ifndef PRSLOOM_MD_MATH_SPANS_H_
#define PRSLOOM_MD_MATH_SPANS_H_

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace prsloom {

struct MathSpan {
  std::string Tex;         // between the delimiters, as written
  std::string Written;     // the whole span, delimiters included
  bool Display = false;    // $$...$$ or \[...\]
  unsigned long Line = 0;  // of the opening delimiter, from 1 in the text given
};

struct ProtectedMath {
  std::string Text;  // the Markdown with every span replaced by its word
  std::vector<MathSpan> Spans;
  std::string Mark;  // the start of every word: found nowhere in the Markdown given
};

// Finds the math of `markdown`, leaving code spans, fenced code and indented
// code alone. "$" opens inline math when a non-blank follows it and closes it
// when a non-blank stands before it and no digit after it, so "$5 and $6"
// stays text; a backslash before "$" keeps it a dollar sign. No span runs
// over a blank line.
ProtectedMath ProtectMath(std::string_view markdown);

// Renders a span to HTML, or gives nullopt to keep it as text.
using MathRenderer = std::function<std::optional<std::string>(const MathSpan& span)>;

// The library's HTML with each word back as <span class="math inline"> or,
// for display math, <div class="math display"> (standing alone in its
// paragraph, in place of the paragraph) or <span class="math display">,
// holding the TeX escaped for HTML or what `render` gives. A word inside a
// tag (a heading's id) becomes the letters and digits of its TeX.
std::string RestoreMathHtml(std::string_view html, const ProtectedMath& math,
                            const MathRenderer& render = nullptr);

// Plain text (a summary) with each word back as the span as written.
std::string RestoreMathText(std::string_view text, const ProtectedMath& math);

}  // namespace prsloom

#endif  // PRSLOOM_MD_MATH_SPANS_H_
