// What prsloom-md needs of Markdown: a post's body rendered to HTML, its
// first paragraph as plain text, its words and its table of contents. The
// one unit that sees the Markdown library. The library keeps global state, so
// a process renders one post at a time: prsloom-md renders in worker
// processes of one thread each (render_workers.h).
#ifndef PRSLOOM_MD_MARKDOWN_H_
#define PRSLOOM_MD_MARKDOWN_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace prsloom {

struct RenderedPost {
  std::string Html;         // the body as HTML, lines ended by LF
  std::string Summary;      // the first paragraph as plain text, blanks folded, not escaped
  std::string Toc;          // the headings as a nested list (headings.h), or empty
  std::size_t Words = 0;    // the words of its text and its code
  bool OverBudget = false;  // the library needed more memory than allowed: no HTML
  bool OverTime = false;    // a worker took more CPU time than allowed: no HTML
  std::string Failure;      // set when a worker could not render it: how the worker ended
};

// The memory that one post may take while it is rendered, unless the caller
// says otherwise: the library takes some 150 bytes per element of the text
// (a delimiter, a link), so this is a few megabytes of the densest text.
constexpr std::size_t DefaultMemoryBudget = std::size_t{128} << 20;

struct MarkdownOptions {
  bool Safe = false;        // drop raw HTML and links to javascript: and similar URLs
  bool HeadingIds = false;  // give headings ids and links to themselves
  bool Footnotes = false;   // the library's footnotes
  bool Smart = false;       // the library's typographic quotes and dashes
  bool Highlight = false;   // highlight fenced code whose language is known
  int TocLowest = 2;        // the heading levels that the table of contents shows
  int TocHighest = 3;
  std::size_t Budget = DefaultMemoryBudget;
};

// Every option, as text: a rendering kept from an earlier run is good only
// under the same text. An option added to MarkdownOptions must be added here
// (the routine does not compile until it is).
std::string MarkdownOptionsText(const MarkdownOptions& options);

// Registers the library's extensions, once for the process: call it before
// any worker process is forked, so that each finds them registered.
void PrepareMarkdownLibrary();

// Sets the routine called, in place of any further allocation, when a
// rendering passes its budget; it must not return (a worker ends its process
// there). Without one the rendering goes on and gives OverBudget.
void SetOverBudgetHandler(void (*handler)());

// Renders `markdown` with GitHub's tables, strikethrough, autolinks and task
// lists; bytes that are not UTF-8 become U+FFFD. A text whose rendering would
// take more than the budget gives OverBudget. The options change the
// library's HTML in these ways only: a heading <hN> becomes
// <hN id="ID"> and ends with <a class="anchor" href="#ID">#</a>; the text of a
// highlighted code block is wrapped in <span class="hl-KIND"> elements; and
// footnotes and smart punctuation are the library's own. Not to be called
// from two threads at once.
RenderedPost RenderMarkdown(std::string_view markdown, const MarkdownOptions& options);

// The name and version of the Markdown library, for --version.
std::string MarkdownLibraryVersion();

}  // namespace prsloom

#endif  // PRSLOOM_MD_MARKDOWN_H_
