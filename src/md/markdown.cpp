#include "md/markdown.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "base/html_escape.h"
#include "md/headings.h"
#include "md/highlight.h"

namespace prsloom {

namespace {

// GitHub's dialect less its tag filter: raw HTML is either kept whole or,
// under --safe, dropped whole.
const char* const ExtensionNames[] = {"table", "strikethrough", "autolink", "tasklist"};

// The library ends the process when an allocation fails, and a text dense
// with delimiters makes it take some 150 bytes per byte of input. So it
// allocates from a budget: each block carries its size, and a request beyond
// the budget goes to the handler that the program set, which ends the worker
// process that renders the post (see render_workers.h); with no handler the
// rendering goes on and its result is dropped.
struct BlockHeader {
  BlockHeader* Next;  // in the list of retired blocks
  std::size_t Size;   // two words: the block after the header stays aligned for any type
};

struct Budget {
  BlockHeader* Retired = nullptr;  // freed by the library, oldest first
  BlockHeader* RetiredLast = nullptr;
  std::size_t RetiredBytes = 0;
  std::size_t Used = 0;
  std::size_t Limit = 0;
  bool HoldBack = false;  // small freed blocks are retired before they are freed
  bool Exceeded = false;
};

// The rendering under way; the library keeps global state of its own, so a
// process renders one post at a time, on one thread.
Budget budget;
void (*overBudget)() = nullptr;

// What a block costs beyond its bytes: our header and the C library's own,
// so that the budget is the memory taken, not only the memory asked for.
constexpr std::size_t BlockOverhead = sizeof(BlockHeader) + 16;

void RunOutOfBudget() {
  if (overBudget != nullptr) overBudget();
  budget.Exceeded = true;
}

void Reserve(std::size_t size) {
  if (size > budget.Limit - budget.Used) RunOutOfBudget();
  budget.Used += size;
}

void* BudgetCalloc(std::size_t count, std::size_t size) {
  if (size != 0 && count > (std::size_t{0} - 1 - sizeof(BlockHeader)) / size) RunOutOfBudget();
  Reserve(count * size + BlockOverhead);
  void* raw = std::calloc(1, sizeof(BlockHeader) + count * size);
  if (raw == nullptr) {
    RunOutOfBudget();
    std::abort();  // no handler: what the library's own allocator does
  }
  BlockHeader* block = static_cast<BlockHeader*>(raw);
  block->Size = count * size;
  return block + 1;
}

// A small block the library frees is held back, the last RetiredLimit bytes
// of them, before it goes back to the C library: this version of the library
// reads an inline node's text it has freed when it ends a document with
// footnotes (found by fuzzing), and a block not yet handed back cannot have
// been reused meanwhile. Only a text with footnotes is held back so: held
// blocks spread the library's nodes over more memory, and a text whose
// parsing walks its open brackets again and again (thousands of images in a
// paragraph) took three times as long.
constexpr std::size_t RetiredLimit = std::size_t{4} << 20;
constexpr std::size_t RetiredBlockMost = 4096;

void BudgetFree(void* data) {
  if (data == nullptr) return;
  BlockHeader* block = static_cast<BlockHeader*>(data) - 1;
  budget.Used -= std::min(budget.Used, block->Size + BlockOverhead);
  if (!budget.HoldBack || block->Size > RetiredBlockMost) {
    std::free(block);
    return;
  }
  block->Next = nullptr;
  if (budget.RetiredLast != nullptr) {
    budget.RetiredLast->Next = block;
  } else {
    budget.Retired = block;
  }
  budget.RetiredLast = block;
  budget.RetiredBytes += block->Size;
  while (budget.RetiredBytes > RetiredLimit) {
    BlockHeader* oldest = budget.Retired;
    budget.Retired = oldest->Next;
    if (budget.Retired == nullptr) budget.RetiredLast = nullptr;
    budget.RetiredBytes -= oldest->Size;
    std::free(oldest);
  }
}

void* BudgetRealloc(void* data, std::size_t size) {
  if (data == nullptr) return BudgetCalloc(1, size);
  BlockHeader* block = static_cast<BlockHeader*>(data) - 1;
  const std::size_t oldSize = block->Size;
  if (size > oldSize) Reserve(size - oldSize);
  void* raw = std::realloc(block, sizeof(BlockHeader) + size);
  if (raw == nullptr) {
    RunOutOfBudget();
    std::abort();
  }
  block = static_cast<BlockHeader*>(raw);
  if (size < oldSize) budget.Used -= std::min(budget.Used, oldSize - size);
  block->Size = size;
  return block + 1;
}

cmark_mem BudgetAllocator = {BudgetCalloc, BudgetRealloc, BudgetFree};

void FreeRetiredBlocks() {
  while (budget.Retired != nullptr) {
    BlockHeader* next = budget.Retired->Next;
    std::free(budget.Retired);
    budget.Retired = next;
  }
  budget.RetiredLast = nullptr;
  budget.RetiredBytes = 0;
}

// What a rendering makes besides the library's tree.
struct Work {
  const MarkdownOptions* Options = nullptr;
  int LibraryOptions = 0;
  cmark_llist* Extensions = nullptr;
  std::vector<cmark_node*> Headings;
  std::vector<cmark_node*> CodeBlocks;
  std::vector<TocEntry> Toc;
  TakenIds Taken;
  std::string Text;     // the plain text of the node at hand
  std::string Html;     // the HTML of the node at hand
  std::string Spanned;  // a code block's text, highlighted
};

// Blanks and line ends become one space; none at either end.
void AppendFolded(std::string& folded, bool& blank, const char* text) {
  for (; *text != '\0'; ++text) {
    const char c = *text;
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      blank = !folded.empty();
    } else {
      if (blank) folded += ' ';
      blank = false;
      folded += c;
    }
  }
}

// The text of a paragraph or heading into `folded`: its text and code spans,
// with line breaks as blanks and inline HTML left out. One walk, however deep
// the nesting (the library's own plain-text renderer takes time with the
// square of the depth).
void PlainTextOf(cmark_node* block, std::string& folded) {
  folded.clear();
  bool blank = false;
  cmark_iter* walk = cmark_iter_new(block);
  for (cmark_event_type event; (event = cmark_iter_next(walk)) != CMARK_EVENT_DONE;) {
    if (event != CMARK_EVENT_ENTER) continue;
    cmark_node* node = cmark_iter_get_node(walk);
    switch (cmark_node_get_type(node)) {
      case CMARK_NODE_TEXT:
      case CMARK_NODE_CODE:
        AppendFolded(folded, blank, cmark_node_get_literal(node));
        break;
      case CMARK_NODE_SOFTBREAK:
      case CMARK_NODE_LINEBREAK:
        blank = !folded.empty();
        break;
      default:
        break;
    }
  }
  cmark_iter_free(walk);
}

cmark_node* FirstParagraph(cmark_node* document) {
  for (cmark_node* node = cmark_node_first_child(document); node != nullptr;
       node = cmark_node_next(node)) {
    if (cmark_node_get_type(node) == CMARK_NODE_PARAGRAPH) return node;
  }
  return nullptr;
}

// Counts the words that start in `text`; `inWord` carries a word on from
// the text before it in the same block, as in "*em*phasis".
std::size_t WordsIn(const char* text, bool& inWord) {
  std::size_t words = 0;
  for (; *text != '\0'; ++text) {
    const bool blank = *text == ' ' || *text == '\t' || *text == '\n' || *text == '\r';
    if (!blank && !inWord) ++words;
    inWord = !blank;
  }
  return words;
}

// One walk over the document: the words of its text and code, and the
// headings and fenced code blocks that the options change.
void SurveyDocument(cmark_node* document, Work& work, RenderedPost& post) {
  int length = 0, offset = 0;
  char fence = 0;
  bool inWord = false;
  cmark_iter* walk = cmark_iter_new(document);
  for (cmark_event_type event; (event = cmark_iter_next(walk)) != CMARK_EVENT_DONE;) {
    if (event != CMARK_EVENT_ENTER) continue;
    cmark_node* node = cmark_iter_get_node(walk);
    const cmark_node_type type = cmark_node_get_type(node);
    if (type == CMARK_NODE_SOFTBREAK || type == CMARK_NODE_LINEBREAK ||
        (type & CMARK_NODE_TYPE_MASK) == CMARK_NODE_TYPE_BLOCK) {
      inWord = false;
    }
    switch (type) {
      case CMARK_NODE_TEXT:
      case CMARK_NODE_CODE:
        post.Words += WordsIn(cmark_node_get_literal(node), inWord);
        break;
      case CMARK_NODE_CODE_BLOCK:
        post.Words += WordsIn(cmark_node_get_literal(node), inWord);
        if (cmark_node_get_fenced(node, &length, &offset, &fence) != 0) {
          work.CodeBlocks.push_back(node);
        }
        break;
      case CMARK_NODE_HEADING:
        work.Headings.push_back(node);
        break;
      default:
        break;
    }
  }
  cmark_iter_free(walk);
}

// `node` gives way to a block of raw output holding `html`, which the
// renderer writes as it stands, under --safe as well.
void ReplaceWithHtml(cmark_node* node, const std::string& html) {
  cmark_node* custom = cmark_node_new_with_mem(CMARK_NODE_CUSTOM_BLOCK, &BudgetAllocator);
  cmark_node_set_on_enter(custom, html.c_str());
  cmark_node_replace(node, custom);
  cmark_node_free(node);
}

// The library's HTML for `node` alone, into work.Html.
void RenderNode(cmark_node* node, Work& work) {
  char* html =
      cmark_render_html_with_mem(node, work.LibraryOptions, work.Extensions, &BudgetAllocator);
  work.Html.assign(html);
  BudgetFree(html);
}

// Gives the library's <hN>...</hN> of a heading its id and its link; false,
// leaving it, for HTML of another form.
bool AddHeadingId(std::string& html, int level, const std::string& id) {
  const std::string open = "<h" + std::to_string(level) + ">";
  const std::string close = "</h" + std::to_string(level) + ">\n";
  if (html.size() < open.size() + close.size() || html.compare(0, open.size(), open) != 0 ||
      html.compare(html.size() - close.size(), close.size(), close) != 0) {
    return false;
  }
  const std::string escaped = EscapeHtml(id, "'");
  html.insert(html.size() - close.size(), "<a class=\"anchor\" href=\"#" + escaped + "\">#</a>");
  html.insert(open.size() - 1, " id=\"" + escaped + "\"");
  return true;
}

void GiveHeadingId(cmark_node* heading, Work& work) {
  PlainTextOf(heading, work.Text);
  const int level = cmark_node_get_heading_level(heading);
  work.Toc.push_back({level, UniqueId(SlugOf(work.Text), work.Taken), work.Text});
  RenderNode(heading, work);
  if (AddHeadingId(work.Html, level, work.Toc.back().Id)) ReplaceWithHtml(heading, work.Html);
}

// Puts `spanned` in place of the escaped text of the library's
// <pre><code ...>...</code></pre> of a code block; false for another form.
bool SpliceCode(std::string& html, const std::string& spanned) {
  const std::string_view close = "</code></pre>\n";
  const std::size_t open = html.find("\">");
  if (html.compare(0, 11, "<pre><code ") != 0 || open == std::string::npos ||
      html.size() < open + 2 + close.size() ||
      html.compare(html.size() - close.size(), close.size(), close) != 0) {
    return false;
  }
  html.replace(open + 2, html.size() - close.size() - (open + 2), spanned);
  return true;
}

// A fenced block in a language that the highlighter knows: the language is
// the first word of the fence's info string.
void HighlightBlock(cmark_node* block, Work& work) {
  const char* info = cmark_node_get_fence_info(block);
  std::size_t wordEnd = 0;
  while (info[wordEnd] != '\0' && info[wordEnd] != ' ' && info[wordEnd] != '\t') ++wordEnd;
  if (!HighlightCode(std::string_view(info, wordEnd), cmark_node_get_literal(block),
                     work.Spanned)) {
    return;
  }
  RenderNode(block, work);
  if (SpliceCode(work.Html, work.Spanned)) ReplaceWithHtml(block, work.Html);
}

void Render(std::string_view markdown, Work& work, RenderedPost& post) {
  cmark_parser* parser = cmark_parser_new_with_mem(work.LibraryOptions, &BudgetAllocator);
  for (const char* name : ExtensionNames) {
    cmark_parser_attach_syntax_extension(parser, cmark_find_syntax_extension(name));
  }
  cmark_parser_feed(parser, markdown.data(), markdown.size());
  cmark_node* document = cmark_parser_finish(parser);
  work.Extensions = cmark_parser_get_syntax_extensions(parser);
  cmark_node* paragraph = FirstParagraph(document);
  if (paragraph != nullptr) PlainTextOf(paragraph, post.Summary);
  SurveyDocument(document, work, post);
  if (work.Options->Highlight) {
    for (cmark_node* block : work.CodeBlocks) HighlightBlock(block, work);
  }
  if (work.Options->HeadingIds) {
    for (cmark_node* heading : work.Headings) GiveHeadingId(heading, work);
    post.Toc = TocHtml(work.Toc, work.Options->TocLowest, work.Options->TocHighest);
  }
  char* html =
      cmark_render_html_with_mem(document, work.LibraryOptions, work.Extensions, &BudgetAllocator);
  post.Html.assign(html);
  BudgetFree(html);
  cmark_node_free(document);
  cmark_parser_free(parser);
}

}  // namespace

void PrepareMarkdownLibrary() { cmark_gfm_core_extensions_ensure_registered(); }

void SetOverBudgetHandler(void (*handler)()) { overBudget = handler; }

RenderedPost RenderMarkdown(std::string_view markdown, const MarkdownOptions& options) {
  PrepareMarkdownLibrary();
  Work work;
  work.Options = &options;
  work.LibraryOptions =
      CMARK_OPT_VALIDATE_UTF8 | (options.Safe ? CMARK_OPT_SAFE : CMARK_OPT_UNSAFE) |
      (options.Footnotes ? CMARK_OPT_FOOTNOTES : 0) | (options.Smart ? CMARK_OPT_SMART : 0);
  RenderedPost post;
  budget = Budget{};
  budget.Limit = options.Budget;
  // A footnote, its reference or its definition, starts with "[^".
  budget.HoldBack = options.Footnotes && markdown.find("[^") != std::string_view::npos;
  Render(markdown, work, post);
  if (budget.Exceeded) {
    post = RenderedPost{};
    post.OverBudget = true;
  }
  FreeRetiredBlocks();
  return post;
}

std::string MarkdownOptionsText(const MarkdownOptions& options) {
  // Binding every member by name breaks the build when a member is added.
  const auto& [safe, headingIds, footnotes, smart, highlight, tocLowest, tocHighest, memoryBudget] =
      options;
  return std::string("safe=") + (safe ? "1" : "0") + " ids=" + (headingIds ? "1" : "0") +
         " footnotes=" + (footnotes ? "1" : "0") + " smart=" + (smart ? "1" : "0") +
         " highlight=" + (highlight ? "1" : "0") + " toc=" + std::to_string(tocLowest) + "-" +
         std::to_string(tocHighest) + " budget=" + std::to_string(memoryBudget);
}

std::string MarkdownLibraryVersion() { return std::string("cmark-gfm ") + cmark_version_string(); }

}  // namespace prsloom
