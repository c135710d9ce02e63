/*
 * Checks the round trip that keeps TeX away from the Markdown library. ProtectMath takes the spans
 * out of the text, the library renders what is left, and RestoreMathHtml puts the TeX back into
 * the HTML, through a renderer if there is one. RestoreMathText is the way back to the source,
 * which must come out byte for byte.
 */
#include "md/math_spans.h"

#include <gtest/gtest.h>

#include "md/markdown.h"

namespace prsloom {

namespace {

// Through the Markdown library and back, as a post's body goes.
std::string Rendered(std::string_view markdown, const MathRenderer& render = nullptr) {
  const ProtectedMath math = ProtectMath(markdown);
  MarkdownOptions options;
  // The heading case needs this: its id is made from the letters of the TeX, so that e^{i\pi} adds
  // "eipi" to "euler-".
  options.HeadingIds = true;
  return RestoreMathHtml(RenderMarkdown(math.Text, options).Html, math, render);
}

struct SpanCase {
  const char* why;
  std::string markdown;
  std::vector<std::string> tex;  // the spans found, in order
};

// The expected TeX comes without its delimiters. In "$5 and $6" the second dollar has a blank
// before it and a digit after it, and the rows with "$y $" and "$x$2" show that either one keeps a
// dollar from closing a span.
const SpanCase SpanCases[] = {
    {"inline", "Mass: $E = mc^2$.", {"E = mc^2"}},
    {"display", "$$\\int_0^1 x^2\\,dx$$", {"\\int_0^1 x^2\\,dx"}},
    {"parentheses and brackets", "\\(a_1\\) and \\[b_2\\]", {"a_1", "b_2"}},
    {"prices are no math", "It costs $5 and $6 today.", {}},
    {"a blank after the opener", "$ x$ and $y $", {}},
    {"an escaped dollar", "\\$x$ stays", {}},
    {"code span", "`$x$` and $y$", {"y"}},
    {"double backticks hold one", "``a ` $x$`` then $z$", {"z"}},
    {"fenced code", "```\n$x$\n```\n$y$\n", {"y"}},
    {"tilde fence", "~~~tex\n$$x$$\n~~~\n", {}},
    {"indented code after a blank", "text\n\n    $x$\n", {}},
    {"indented in a list is text", "- item\n\n    $x$\n", {"x"}},
    {"display over lines", "$$\na\nb\n$$\n", {"\na\nb\n"}},
    {"no span over a blank line", "$a\n\nb$", {}},
    {"a digit after the closer", "$x$2 and more", {}},
    {"no empty span", "$$$$ and \\(\\)", {}},
};

TEST(ProtectMath, FindsTheSpans) {
  for (const SpanCase& c : SpanCases) {
    SCOPED_TRACE(c.why);
    const ProtectedMath math = ProtectMath(c.markdown);
    std::vector<std::string> tex;
    for (const MathSpan& span : math.Spans) tex.push_back(span.Tex);
    EXPECT_EQ(c.tex, tex);
    // The rows without a span are checked here too: their text must come back unchanged.
    EXPECT_EQ(std::string(c.markdown), RestoreMathText(math.Text, math));
  }
}

TEST(ProtectMath, CountsLinesAndAvoidsItsOwnWord) {
  const ProtectedMath math = ProtectMath("prsloommath0z\n\n`x`\n$a$\n$$\nb\n$$ $c$\n");
  ASSERT_EQ(3u, math.Spans.size());
  EXPECT_EQ(4u, math.Spans[0].Line);
  EXPECT_EQ(5u, math.Spans[1].Line);
  EXPECT_EQ(7u, math.Spans[2].Line);
  EXPECT_EQ(0u, math.Text.find("prsloommath0z\n"));
  EXPECT_NE("prsloommath", math.Mark);
}

// Inputs where each opener would look to the end for its closer: each kind
// is looked for once, so a megabyte of them is read in one pass.
TEST(ProtectMath, HostileRunsEndInOnePass) {
  // Runs of 1, 2, 3 and more backticks, no two of the same length, so no run finds its closer.
  std::string ticks;
  for (std::size_t n = 1; ticks.size() < (std::size_t{1} << 20); ++n) {
    ticks += std::string(n, '`') + " a ";
  }
  for (const std::string& text :
       {[] {
          std::string t;
          while (t.size() < (std::size_t{1} << 20)) t += "$x $";
          return t;
        }(),
        std::string(std::size_t{1} << 20, '$'), ticks, [] {
          std::string t;
          while (t.size() < (std::size_t{1} << 20)) t += "\\( \\[ $$ ";
          return t;
        }()}) {
    const ProtectedMath math = ProtectMath(text);
    EXPECT_EQ(text, RestoreMathText(math.Text, math));
  }
}

// A display span alone in its paragraph becomes a div without the p, which may not hold a div;
// within a sentence it becomes a span. In the table case the bars would split the cell if the
// library saw them.
struct HtmlCase {
  const char* why;
  std::string markdown;
  std::string html;
};

// Every construct keeps the TeX byte for byte, escaped only for HTML.
const HtmlCase HtmlCases[] = {
    {"paragraph", "Energy $E = mc^2$ and $a_1 * b_2 * c$.",
     "<p>Energy <span class=\"math inline\">E = mc^2</span> and <span class=\"math "
     "inline\">a_1 * b_2 * c</span>.</p>\n"},
    {"display alone", "$$\\int_0^1 x^2\\,dx$$",
     "<div class=\"math display\">\\int_0^1 x^2\\,dx</div>\n"},
    {"display in a sentence", "See $$x<y$$ here",
     "<p>See <span class=\"math display\">x&lt;y</span> here</p>\n"},
    {"emphasis around", "*$a*b*c$*", "<p><em><span class=\"math inline\">a*b*c</span></em></p>\n"},
    {"link text", "[$\\alpha$](http://x.example/)",
     "<p><a href=\"http://x.example/\"><span class=\"math inline\">\\alpha</span></a></p>\n"},
    {"list item", "- \\(a \\& b\\)\n",
     "<ul>\n<li><span class=\"math inline\">a \\&amp; b</span></li>\n</ul>\n"},
    {"block quote", "> $\\{x\\}$\n",
     "<blockquote>\n<p><span class=\"math inline\">\\{x\\}</span></p>\n</blockquote>\n"},
    {"table cell with a bar", "| a |\n|---|\n| $|x|$ |\n",
     "<table>\n<thead>\n<tr>\n<th>a</th>\n</tr>\n</thead>\n<tbody>\n<tr>\n<td><span "
     "class=\"math inline\">|x|</span></td>\n</tr>\n</tbody>\n</table>\n"},
    {"code stays code", "`$x^2$`", "<p><code>$x^2$</code></p>\n"},
    {"heading id from the letters", "## Euler $e^{i\\pi}$",
     "<h2 id=\"euler-eipi\">Euler <span class=\"math inline\">e^{i\\pi}</span><a "
     "class=\"anchor\" href=\"#euler-eipi\">#</a></h2>\n"},
};

TEST(RestoreMathHtml, KeepsTheTexThroughTheMarkdown) {
  for (const HtmlCase& c : HtmlCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.html, Rendered(c.markdown));
  }
}

TEST(RestoreMathHtml, TakesWhatTheRendererGivesOrKeepsTheText) {
  // The renderer's answer goes in as HTML, unescaped, inside the span that RestoreMathHtml writes
  // itself. For nullopt the TeX stays there as text.
  const MathRenderer render = [](const MathSpan& span) -> std::optional<std::string> {
    if (span.Tex == "bad") return std::nullopt;
    return "<b>" + span.Tex + "</b>";
  };
  EXPECT_EQ("<p><span class=\"math inline\"><b>x</b></span> <span class=\"math "
            "inline\">bad</span></p>\n",
            Rendered("$x$ $bad$", render));
}

}  // namespace

}  // namespace prsloom
