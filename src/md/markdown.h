// What prsloom-md needs of Markdown: a post's body rendered to HTML, and its
// first paragraph as plain text. The one unit that sees the Markdown library.
#ifndef PRSLOOM_MD_MARKDOWN_H_
#define PRSLOOM_MD_MARKDOWN_H_

#include <string>
#include <string_view>

namespace prsloom {

struct RenderedPost {
  std::string Html;     // the body as HTML, lines ended by LF
  std::string Summary;  // the first paragraph as plain text, blanks folded, not escaped
};

// Renders `markdown` with GitHub's tables, strikethrough, autolinks and task
// lists; bytes that are not UTF-8 become U+FFFD. Raw HTML is kept unless
// `safe`, which drops it and links to javascript: and similar URLs.
RenderedPost RenderMarkdown(std::string_view markdown, bool safe);

// The name and version of the Markdown library, for --version.
std::string MarkdownLibraryVersion();

}  // namespace prsloom

#endif  // PRSLOOM_MD_MARKDOWN_H_
