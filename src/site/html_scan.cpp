// The tree is walked with a stack of our own, not by recursion, and freed
// through our own record of what the parser allocated rather than by its
// recursive destroy, so that a page nested without end exhausts no stack. A
// deep page is parsed piece by piece, each in the element that holds it.
#include "site/html_scan.h"

#include <gumbo.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "site/html_pieces.h"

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
  if (raw.data() != nullptr && raw.data() >= page.data() && raw.data() <= page.data() + page.size())
    value.Offset = static_cast<std::size_t>(raw.data() - page.data());
  else
    value.Offset = attribute.value_start.offset;
  value.Verbatim = raw == value.Value;
  return value;
}

bool EqualsAscii(const char* text, std::string_view lower) {
  size_t i = 0;
  for (; text[i] != '\0' && i < lower.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != lower[i]) return false;
  }
  return text[i] == '\0' && i == lower.size();
}

bool IsUrlBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// The address of a refresh's content ("5; url='next.html'"), read as a
// browser reads it: a time, then ";" or ",", then the address, "url=" and
// quotes optional. Sets `*at` to where it starts in `content`.
bool RefreshAddress(std::string_view content, std::string* address, size_t* at) {
  size_t i = 0;
  auto skipBlanks = [&] {
    while (i < content.size() && IsUrlBlank(content[i])) ++i;
  };
  skipBlanks();
  const size_t time = i;
  while (i < content.size() && content[i] >= '0' && content[i] <= '9') ++i;
  if (i == time && (i >= content.size() || content[i] != '.')) return false;
  while (i < content.size() && ((content[i] >= '0' && content[i] <= '9') || content[i] == '.')) ++i;
  skipBlanks();
  if (i < content.size() && (content[i] == ';' || content[i] == ',')) ++i;
  skipBlanks();
  if (i >= content.size()) return false;  // the page itself again
  if (content.size() - i >= 3) {
    const size_t keep = i;
    std::string word;
    for (size_t k = 0; k < 3; ++k) word += static_cast<char>(content[i + k] | 0x20);
    i += 3;
    skipBlanks();
    if (word == "url" && i < content.size() && content[i] == '=') {
      ++i;
      skipBlanks();
    } else {
      i = keep;
    }
  }
  char quote = 0;
  if (i < content.size() && (content[i] == '"' || content[i] == '\'')) quote = content[i++];
  size_t end = quote != 0 ? content.find(quote, i) : content.size();
  if (end == std::string_view::npos) end = content.size();
  *address = std::string(content.substr(i, end - i));
  *at = i;
  return true;
}

// The page's bytes of an attribute's value, without its quotes.
std::string_view RawValue(const GumboAttribute& attribute) {
  std::string_view raw(attribute.original_value.data, attribute.original_value.length);
  if (!raw.empty() && (raw.front() == '"' || raw.front() == '\'')) {
    raw.remove_prefix(1);
    if (!raw.empty()) raw.remove_suffix(1);
  }
  return raw;
}

bool InPage(std::string_view part, std::string_view page) {
  return part.data() != nullptr && part.data() >= page.data() &&
         part.data() + part.size() <= page.data() + page.size();
}

void AddText(std::string_view part, std::string_view page, HtmlScan* scan) {
  if (part.empty() || !InPage(part, page)) return;
  scan->Texts.push_back({static_cast<size_t>(part.data() - page.data()), part.size()});
}

void ScanElement(const GumboElement& element, std::string_view page, bool inCode, HtmlScan* scan) {
  const bool html = element.tag_namespace == GUMBO_NAMESPACE_HTML;
  const GumboAttribute* refresh = nullptr;
  const GumboAttribute* content = nullptr;
  for (unsigned i = 0; i < element.attributes.length; ++i) {
    const auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[i]);
    const char* name = attribute->name;
    if (!inCode) AddText(RawValue(*attribute), page, scan);
    if (std::strcmp(name, "id") == 0 ||
        (element.tag == GUMBO_TAG_A && std::strcmp(name, "name") == 0)) {
      scan->Ids.emplace_back(attribute->value);
    } else if (std::strcmp(name, "style") == 0) {
      scan->Styles.push_back(ValueOf(*attribute, page));
    } else if (element.tag == GUMBO_TAG_BASE && html) {
      if (std::strcmp(name, "href") == 0 && !scan->HasBase) {
        scan->HasBase = true;
        scan->Base = ValueOf(*attribute, page);
      }
    } else if (IsLinkAttribute(name)) {
      scan->Links.push_back(ValueOf(*attribute, page));
    } else if (element.tag == GUMBO_TAG_META && html) {
      if (std::strcmp(name, "http-equiv") == 0 && EqualsAscii(attribute->value, "refresh"))
        refresh = attribute;
      if (std::strcmp(name, "content") == 0) content = attribute;
    }
  }
  if (refresh != nullptr && content != nullptr) {
    HtmlValue link = ValueOf(*content, page);
    size_t at = 0;
    if (RefreshAddress(content->value, &link.Value, &at)) {
      link.Attribute = "refresh";
      if (link.Verbatim) link.Offset += at;
      scan->Links.push_back(std::move(link));
    }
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

// Elements whose text is code or data, not words of the page.
bool HoldsCode(const GumboElement& element) {
  if (element.tag_namespace != GUMBO_NAMESPACE_HTML) return false;
  const GumboTag tag = element.tag;
  return tag == GUMBO_TAG_PRE || tag == GUMBO_TAG_CODE || tag == GUMBO_TAG_SCRIPT ||
         tag == GUMBO_TAG_STYLE;
}

// The parser's memory: blocks of power-of-two sizes cut from large pieces,
// each with its size class in a header before it. A block it frees waits in
// the list of its class for the next of that size; all of it goes at once
// when the parse ends. Every call costs the same, whatever the page.
struct ParserMemory {
  static constexpr size_t Header = alignof(std::max_align_t);
  static constexpr size_t PieceSize = 256 * 1024;
  static constexpr int Classes = 64;
  std::vector<void*> Pieces;
  char* Next = nullptr;
  size_t Left = 0;
  void* Free[Classes] = {};  // each free block holds the next one of its class
  ParserMemory() = default;
  ParserMemory(const ParserMemory&) = delete;
  ParserMemory& operator=(const ParserMemory&) = delete;
  ~ParserMemory() {
    for (void* piece : Pieces) std::free(piece);
  }
};

void* NewPiece(ParserMemory* memory, size_t size) {
  void* piece = std::malloc(size);
  if (piece == nullptr) std::abort();  // as the parser's own malloc would fail
  memory->Pieces.push_back(piece);
  return piece;
}

void* Allocate(void* userdata, size_t size) {
  auto* memory = static_cast<ParserMemory*>(userdata);
  int sizeClass = 5;  // 32 bytes, the header included
  while ((size_t{1} << sizeClass) < size + ParserMemory::Header) ++sizeClass;
  const size_t whole = size_t{1} << sizeClass;
  char* block = static_cast<char*>(memory->Free[sizeClass]);
  if (block != nullptr) {
    memory->Free[sizeClass] = *reinterpret_cast<void**>(block);
  } else if (whole > ParserMemory::PieceSize / 4) {
    block = static_cast<char*>(NewPiece(memory, whole));
  } else {
    if (memory->Left < whole) {
      memory->Next = static_cast<char*>(NewPiece(memory, ParserMemory::PieceSize));
      memory->Left = ParserMemory::PieceSize;
    }
    block = memory->Next;
    memory->Next += whole;
    memory->Left -= whole;
  }
  *reinterpret_cast<int*>(block) = sizeClass;
  return block + ParserMemory::Header;
}

void Deallocate(void* userdata, void* pointer) {
  if (pointer == nullptr) return;
  auto* memory = static_cast<ParserMemory*>(userdata);
  char* block = static_cast<char*>(pointer) - ParserMemory::Header;
  const int sizeClass = *reinterpret_cast<int*>(block);
  *reinterpret_cast<void**>(block) = memory->Free[sizeClass];
  memory->Free[sizeClass] = block;
}

// The gumbo tag that stands for an element of `name` around a piece.
GumboTag ContextTag(const HtmlPiece& piece) {
  const GumboTag tag = gumbo_tag_enum(piece.Context.c_str());
  if (piece.Space == HtmlSpace::Svg)
    return tag == GUMBO_TAG_FOREIGNOBJECT || tag == GUMBO_TAG_DESC || tag == GUMBO_TAG_TITLE
               ? tag
               : GUMBO_TAG_SVG;
  if (piece.Space == HtmlSpace::MathMl)
    return tag == GUMBO_TAG_MI || tag == GUMBO_TAG_MO || tag == GUMBO_TAG_MN ||
                   tag == GUMBO_TAG_MS || tag == GUMBO_TAG_MTEXT || tag == GUMBO_TAG_ANNOTATION_XML
               ? tag
               : GUMBO_TAG_MATH;
  return tag == GUMBO_TAG_UNKNOWN ? GUMBO_TAG_SPAN : tag;
}

GumboNamespaceEnum NamespaceOf(HtmlSpace space) {
  if (space == HtmlSpace::Svg) return GUMBO_NAMESPACE_SVG;
  if (space == HtmlSpace::MathMl) return GUMBO_NAMESPACE_MATHML;
  return GUMBO_NAMESPACE_HTML;
}

// Parses one piece of `page` and adds what it holds to `scan`.
void ScanPiece(std::string_view page, const HtmlPiece& piece, bool whole, HtmlScan* scan) {
  ParserMemory memory;
  GumboOptions options = kGumboDefaultOptions;
  options.allocator = Allocate;
  options.deallocator = Deallocate;
  options.userdata = &memory;
  options.max_errors = 0;  // the errors of the page are not ours to report
  if (!whole) {
    options.fragment_context = ContextTag(piece);
    options.fragment_namespace = NamespaceOf(piece.Space);
  }
  GumboOutput* output =
      gumbo_parse_with_options(&options, page.data() + piece.Start, piece.End - piece.Start);
  if (output == nullptr) return;
  struct Visit {
    const GumboNode* Node;
    bool InCode;
  };
  std::vector<Visit> stack = {{output->document, piece.InCode}};
  while (!stack.empty()) {
    const auto [node, inCode] = stack.back();
    stack.pop_back();
    const GumboVector* children = nullptr;
    bool childrenInCode = inCode;
    if (node->type == GUMBO_NODE_DOCUMENT) {
      children = &node->v.document.children;
    } else if (node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE) {
      ScanElement(node->v.element, page, inCode, scan);
      children = &node->v.element.children;
      childrenInCode = inCode || HoldsCode(node->v.element);
    } else if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_CDATA) {
      if (!inCode)
        AddText({node->v.text.original_text.data, node->v.text.original_text.length}, page, scan);
    }
    if (children == nullptr) continue;
    // Last child first on the stack, so the page is taken in its order.
    for (unsigned i = children->length; i-- > 0;)
      stack.push_back({static_cast<const GumboNode*>(children->data[i]), childrenInCode});
  }
}  // `memory` frees the tree

}  // namespace

HtmlScan ScanHtml(std::string_view page) {
  HtmlScan scan;
  const std::vector<HtmlPiece> pieces = SplitDeepPage(page);
  for (const HtmlPiece& piece : pieces) ScanPiece(page, piece, piece.Start == 0, &scan);
  return scan;
}

}  // namespace prsloom
