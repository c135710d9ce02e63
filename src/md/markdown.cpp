#include "md/markdown.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

namespace prsloom {

namespace {

// GitHub's dialect less its tag filter: raw HTML is either kept whole or,
// under --safe, dropped whole.
const char* const ExtensionNames[] = {"table", "strikethrough", "autolink", "tasklist"};

// The library aborts the process when an allocation fails, and a text dense
// with delimiters makes it take some 150 bytes per byte of input. So it
// allocates from a budget: every block is linked into a list, and a request
// beyond the budget jumps back to RenderMarkdown, which frees the list.
struct BlockHeader {
  BlockHeader* Prev;
  BlockHeader* Next;
  std::size_t Size;
  std::size_t Padding;  // keeps the block after the header aligned for any type
};

struct Budget {
  BlockHeader* Blocks = nullptr;
  std::size_t Used = 0;
  std::size_t Limit = 0;
  std::jmp_buf Exceeded;
};

Budget* budget = nullptr;  // the rendering under way; one at a time

// What a block costs beyond its bytes: our header and the C library's own,
// so that the budget is the memory taken, not only the memory asked for.
constexpr std::size_t BlockOverhead = sizeof(BlockHeader) + 16;

void Link(BlockHeader* block) {
  block->Prev = nullptr;
  block->Next = budget->Blocks;
  if (budget->Blocks != nullptr) budget->Blocks->Prev = block;
  budget->Blocks = block;
}

void Unlink(BlockHeader* block) {
  if (block->Prev != nullptr) block->Prev->Next = block->Next;
  if (block->Next != nullptr) block->Next->Prev = block->Prev;
  if (budget->Blocks == block) budget->Blocks = block->Next;
}

// Jumps out when `size` more bytes would pass the limit.
void Reserve(std::size_t size) {
  if (size > budget->Limit - budget->Used) std::longjmp(budget->Exceeded, 1);
  budget->Used += size;
}

void* BudgetCalloc(std::size_t count, std::size_t size) {
  if (size != 0 && count > (budget->Limit - budget->Used) / size) {
    std::longjmp(budget->Exceeded, 1);
  }
  Reserve(count * size + BlockOverhead);
  void* raw = std::calloc(1, sizeof(BlockHeader) + count * size);
  if (raw == nullptr) std::longjmp(budget->Exceeded, 1);
  BlockHeader* block = static_cast<BlockHeader*>(raw);
  block->Size = count * size;
  Link(block);
  return block + 1;
}

void BudgetFree(void* data) {
  if (data == nullptr) return;
  BlockHeader* block = static_cast<BlockHeader*>(data) - 1;
  Unlink(block);
  budget->Used -= block->Size + BlockOverhead;
  std::free(block);
}

void* BudgetRealloc(void* data, std::size_t size) {
  if (data == nullptr) return BudgetCalloc(1, size);
  BlockHeader* block = static_cast<BlockHeader*>(data) - 1;
  const std::size_t oldSize = block->Size;
  if (size > oldSize) Reserve(size - oldSize);
  Unlink(block);
  void* raw = std::realloc(block, sizeof(BlockHeader) + size);
  if (raw == nullptr) {
    Link(block);  // still owned, freed with the rest
    std::longjmp(budget->Exceeded, 1);
  }
  block = static_cast<BlockHeader*>(raw);
  if (size < oldSize) budget->Used -= oldSize - size;
  block->Size = size;
  Link(block);
  return block + 1;
}

cmark_mem BudgetAllocator = {BudgetCalloc, BudgetRealloc, BudgetFree};

void FreeAllBlocks(Budget& spent) {
  while (spent.Blocks != nullptr) {
    BlockHeader* next = spent.Blocks->Next;
    std::free(spent.Blocks);
    spent.Blocks = next;
  }
}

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

// The text of a paragraph: its text and code spans, with line breaks as
// blanks and inline HTML left out. One walk, however deep the nesting (the
// library's own plain-text renderer takes time with the square of the depth).
std::string PlainTextOf(cmark_node* paragraph) {
  std::string folded;
  bool blank = false;
  cmark_iter* walk = cmark_iter_new(paragraph);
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
  return folded;
}

cmark_node* FirstParagraph(cmark_node* document) {
  for (cmark_node* node = cmark_node_first_child(document); node != nullptr;
       node = cmark_node_next(node)) {
    if (cmark_node_get_type(node) == CMARK_NODE_PARAGRAPH) return node;
  }
  return nullptr;
}

// The library's part, in plain pointers: a jump out of it skips this frame,
// so it holds nothing that a destructor would have to release. Every block is
// freed by the caller, the parser and the document among them.
void RenderWithinBudget(std::string_view markdown, int options, RenderedPost& post) {
  cmark_parser* parser = cmark_parser_new_with_mem(options, &BudgetAllocator);
  for (const char* name : ExtensionNames) {
    cmark_parser_attach_syntax_extension(parser, cmark_find_syntax_extension(name));
  }
  cmark_parser_feed(parser, markdown.data(), markdown.size());
  cmark_node* document = cmark_parser_finish(parser);
  const char* html = cmark_render_html_with_mem(
      document, options, cmark_parser_get_syntax_extensions(parser), &BudgetAllocator);
  post.Html.assign(html);
  cmark_node* paragraph = FirstParagraph(document);
  if (paragraph != nullptr) post.Summary = PlainTextOf(paragraph);
}

// The jump target. `spent` and `post` belong to the caller, so no automatic
// object of this frame changes between the setjmp and a jump back to it.
bool RenderOrRunOut(std::string_view markdown, int options, Budget& spent, RenderedPost& post) {
  budget = &spent;
  if (setjmp(spent.Exceeded) != 0) return false;
  RenderWithinBudget(markdown, options, post);
  return true;
}

}  // namespace

RenderedPost RenderMarkdown(std::string_view markdown, bool safe, std::size_t limit) {
  cmark_gfm_core_extensions_ensure_registered();
  const int options = CMARK_OPT_VALIDATE_UTF8 | (safe ? CMARK_OPT_SAFE : CMARK_OPT_UNSAFE);
  RenderedPost post;
  Budget spent;
  spent.Limit = limit;
  if (!RenderOrRunOut(markdown, options, spent, post)) {
    post = RenderedPost{};
    post.OverBudget = true;
  }
  FreeAllBlocks(spent);
  budget = nullptr;
  return post;
}

std::string MarkdownLibraryVersion() { return std::string("cmark-gfm ") + cmark_version_string(); }

}  // namespace prsloom
