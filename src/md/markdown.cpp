#include "md/markdown.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <memory>

namespace prsloom {

namespace {

// GitHub's dialect less its tag filter: raw HTML is either kept whole or,
// under --safe, dropped whole.
const char* const ExtensionNames[] = {"table", "strikethrough", "autolink", "tasklist"};

struct ParserDeleter {
  void operator()(cmark_parser* parser) const { cmark_parser_free(parser); }
};
struct NodeDeleter {
  void operator()(cmark_node* node) const { cmark_node_free(node); }
};

// Takes a string that the library allocated.
std::string TakeLibraryText(char* text) {
  std::string result = text == nullptr ? std::string() : std::string(text);
  cmark_get_default_mem_allocator()->free(text);
  return result;
}

// Blanks and line ends become one space; none at either end.
std::string FoldBlanks(std::string_view text) {
  std::string folded;
  bool blank = false;
  for (const char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      blank = !folded.empty();
    } else {
      if (blank) folded += ' ';
      blank = false;
      folded += c;
    }
  }
  return folded;
}

std::string FirstParagraphText(cmark_node* document, int options) {
  for (cmark_node* node = cmark_node_first_child(document); node != nullptr;
       node = cmark_node_next(node)) {
    if (cmark_node_get_type(node) == CMARK_NODE_PARAGRAPH) {
      return FoldBlanks(TakeLibraryText(cmark_render_plaintext(node, options, 0)));
    }
  }
  return {};
}

}  // namespace

RenderedPost RenderMarkdown(std::string_view markdown, bool safe) {
  cmark_gfm_core_extensions_ensure_registered();
  const int options = CMARK_OPT_VALIDATE_UTF8 | (safe ? CMARK_OPT_SAFE : CMARK_OPT_UNSAFE);
  std::unique_ptr<cmark_parser, ParserDeleter> parser(cmark_parser_new(options));
  for (const char* name : ExtensionNames) {
    cmark_parser_attach_syntax_extension(parser.get(), cmark_find_syntax_extension(name));
  }
  cmark_parser_feed(parser.get(), markdown.data(), markdown.size());
  std::unique_ptr<cmark_node, NodeDeleter> document(cmark_parser_finish(parser.get()));
  RenderedPost post;
  post.Html = TakeLibraryText(cmark_render_html(document.get(), options,
                                                cmark_parser_get_syntax_extensions(parser.get())));
  post.Summary = FirstParagraphText(document.get(), options);
  return post;
}

std::string MarkdownLibraryVersion() { return std::string("cmark-gfm ") + cmark_version_string(); }

}  // namespace prsloom
