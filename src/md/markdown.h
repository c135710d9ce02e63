// What prsloom-md needs of Markdown: a post's body rendered to HTML, and its
// first paragraph as plain text. The one unit that sees the Markdown library.
#ifndef PRSLOOM_MD_MARKDOWN_H_
#define PRSLOOM_MD_MARKDOWN_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace prsloom {

struct RenderedPost {
  std::string Html;         // the body as HTML, lines ended by LF
  std::string Summary;      // the first paragraph as plain text, blanks folded, not escaped
  bool OverBudget = false;  // the library needed more memory than allowed: no HTML
};

// The memory that one post may take while it is rendered, unless the caller
// says otherwise: the library takes some 150 bytes per element of the text
// (a delimiter, a link), so this is a few megabytes of the densest text.
constexpr std::size_t DefaultMemoryBudget = std::size_t{128} << 20;

// Renders `markdown` with GitHub's tables, strikethrough, autolinks and task
// lists; bytes that are not UTF-8 become U+FFFD. Raw HTML is kept unless
// `safe`, which drops it and links to javascript: and similar URLs. A text
// whose rendering would take more than `budget` bytes gives OverBudget.
RenderedPost RenderMarkdown(std::string_view markdown, bool safe,
                            std::size_t budget = DefaultMemoryBudget);

// The name and version of the Markdown library, for --version.
std::string MarkdownLibraryVersion();

}  // namespace prsloom

#endif  // PRSLOOM_MD_MARKDOWN_H_
