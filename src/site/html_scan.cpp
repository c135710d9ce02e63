// The tree is walked with a stack of our own, not by recursion, and freed
// through our own record of what the parser allocated rather than by its
// recursive destroy, so that a page nested without end exhausts no stack.
#include "site/html_scan.h"

#include <gumbo.h>

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace prsloom {
namespace {

constexpr const char* LinkAttributes[] = {"href", "src", "srcset", "poster"};

bool IsLinkAttribute(const char* name) {
  for (const char* link : LinkAttributes)
    if (std::strcmp(name, link) == 0) return true;
  return false;
}

HtmlValue ValueOf(const GumboAttribute& attribute, std::string_view page) {
  HtmlValue value;
  value.Attribute = attribute.name;
  value.Value = attribute.value;
  std::string_view raw(attribute.original_value.data, attribute.original_value.length);
  if (!raw.empty() && (raw.front() == '"' || raw.front() == '\'')) {
    raw.remove_prefix(1);
    if (!raw.empty()) raw.remove_suffix(1);
  }
  if (raw.data() != nullptr && raw.data() >= page.data() &&
      raw.data() <= page.data() + page.size())
    value.Offset = static_cast<std::size_t>(raw.data() - page.data());
  else
    value.Offset = attribute.value_start.offset;
  value.Verbatim = raw == value.Value;
  return value;
}

void ScanElement(const GumboElement& element, std::string_view page, HtmlScan* scan) {
  for (unsigned i = 0; i < element.attributes.length; ++i) {
    const auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[i]);
    const char* name = attribute->name;
    if (std::strcmp(name, "id") == 0 ||
        (element.tag == GUMBO_TAG_A && std::strcmp(name, "name") == 0))
      scan->Ids.emplace_back(attribute->value);
    else if (std::strcmp(name, "style") == 0)
      scan->Styles.push_back(ValueOf(*attribute, page));
    else if (IsLinkAttribute(name) && element.tag != GUMBO_TAG_BASE)
      scan->Links.push_back(ValueOf(*attribute, page));
  }
  if (element.tag != GUMBO_TAG_STYLE) return;
  for (unsigned i = 0; i < element.children.length; ++i) {
    const auto* child = static_cast<const GumboNode*>(element.children.data[i]);
    if (child->type != GUMBO_NODE_TEXT && child->type != GUMBO_NODE_WHITESPACE) continue;
    // The bytes of the page, not the parser's text, which has line ends and
    // bytes that are no UTF-8 replaced: a <style> element decodes no reference.
    const GumboStringPiece& raw = child->v.text.original_text;
    if (raw.data == nullptr) continue;
    HtmlValue style;
    style.Attribute = "style";
    style.Value.assign(raw.data, raw.length);
    style.Offset = static_cast<std::size_t>(raw.data - page.data());
    style.Verbatim = true;
    scan->Styles.push_back(std::move(style));
  }
}

// Elements that never stay open, or that close the one of their name before.
constexpr std::string_view NeverNested[] = {
    "area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source",
    "track", "wbr", "param", "a", "p", "li", "dt", "dd", "option", "td", "th", "tr"};
// Elements whose text runs to their end tag, markup or not.
constexpr std::string_view RawText[] = {"script", "style", "textarea", "title", "xmp",
                                        "noembed", "noframes", "iframe"};

bool Listed(std::string_view name, const std::string_view* list, size_t size) {
  for (size_t i = 0; i < size; ++i)
    if (list[i] == name) return true;
  return false;
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The lower-case name of the tag whose name starts at `at`.
std::string TagName(std::string_view page, size_t at) {
  std::string name;
  while (at < page.size() && (IsLetter(page[at]) || (page[at] >= '0' && page[at] <= '9') ||
                              page[at] == '-')) {
    char c = page[at++];
    name += c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
  }
  return name;
}

// The end of the tag that starts at `at`, past its ">", skipping quoted
// values; `*selfClosing` tells of a "/>".
size_t TagEnd(std::string_view page, size_t at, bool* selfClosing) {
  char quote = 0;
  for (; at < page.size(); ++at) {
    const char c = page[at];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      *selfClosing = page[at - 1] == '/';
      return at + 1;
    }
  }
  return page.size();
}

// Where an estimate of the elements open at once passes MaxOpenElements, or
// npos: start tags less their end tags, in one pass, leaving out the
// elements that close themselves or the one of their name before them.
size_t TooDeepAt(std::string_view page) {
  std::unordered_map<std::string, size_t> open;
  size_t total = 0;
  for (size_t at = page.find('<'); at != std::string_view::npos; at = page.find('<', at)) {
    if (page.substr(at, 4) == "<!--") {
      const size_t end = page.find("-->", at + 4);
      at = end == std::string_view::npos ? page.size() : end + 3;
      continue;
    }
    const bool closing = at + 1 < page.size() && page[at + 1] == '/';
    const size_t nameAt = at + (closing ? 2 : 1);
    if (nameAt >= page.size() || !IsLetter(page[nameAt])) {
      ++at;
      continue;
    }
    const std::string name = TagName(page, nameAt);
    bool selfClosing = false;
    const size_t start = at;
    at = TagEnd(page, nameAt, &selfClosing);
    if (closing) {
      auto entry = open.find(name);
      if (entry != open.end() && entry->second > 0) {
        --entry->second;
        --total;
      }
      continue;
    }
    if (Listed(name, RawText, std::size(RawText))) {
      size_t end = page.find("</", at);
      while (end != std::string_view::npos && TagName(page, end + 2) != name)
        end = page.find("</", end + 2);
      at = end == std::string_view::npos ? page.size() : end;
      continue;
    }
    if (selfClosing || Listed(name, NeverNested, std::size(NeverNested))) continue;
    ++open[name];
    if (++total > MaxOpenElements) return start;
  }
  return std::string_view::npos;
}

// Every block that the parser holds; what it frees is freed at once.
struct ParserMemory {
  std::unordered_set<void*> Live;
  ~ParserMemory() {
    for (void* block : Live) std::free(block);
  }
};

void* Allocate(void* userdata, size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) std::abort();  // as the parser's own malloc would fail
  static_cast<ParserMemory*>(userdata)->Live.insert(block);
  return block;
}

void Deallocate(void* userdata, void* block) {
  if (block == nullptr) return;
  static_cast<ParserMemory*>(userdata)->Live.erase(block);
  std::free(block);
}

}  // namespace

HtmlScan ScanHtml(std::string_view page) {
  HtmlScan scan;
  const size_t tooDeep = TooDeepAt(page);
  if (tooDeep != std::string_view::npos) {
    scan.TooDeep = true;
    scan.TooDeepAt = tooDeep;
    return scan;
  }
  ParserMemory memory;
  GumboOptions options = kGumboDefaultOptions;
  options.allocator = Allocate;
  options.deallocator = Deallocate;
  options.userdata = &memory;
  options.max_errors = 0;  // the errors of the page are not ours to report
  GumboOutput* output = gumbo_parse_with_options(&options, page.data(), page.size());
  if (output == nullptr) return scan;
  std::vector<const GumboNode*> stack = {output->document};
  while (!stack.empty()) {
    const GumboNode* node = stack.back();
    stack.pop_back();
    const GumboVector* children = nullptr;
    if (node->type == GUMBO_NODE_DOCUMENT) {
      children = &node->v.document.children;
    } else if (node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE) {
      ScanElement(node->v.element, page, &scan);
      children = &node->v.element.children;
    }
    if (children == nullptr) continue;
    // Last child first on the stack, so the page is taken in its order.
    for (unsigned i = children->length; i-- > 0;)
      stack.push_back(static_cast<const GumboNode*>(children->data[i]));
  }
  return scan;  // `memory` frees the tree
}

}  // namespace prsloom
