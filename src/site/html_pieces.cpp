// The estimate follows the parser's rules where they decide how deep a page
// goes: what never stays open, what closes an element of its name, where an
// end tag stops looking (a special element, the first HTML element above
// foreign content), and the tags that leave SVG and MathML. Each element
// open is indexed by name, so an end tag costs one look-up, and every
// element is pushed and popped once: the pass is linear in the page.
#include "site/html_pieces.h"

#include <algorithm>
#include <unordered_map>

namespace prsloom {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool Listed(std::string_view name, std::initializer_list<std::string_view> list) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

// Elements that never stay open: the void ones, and <html>, <head> and
// <body>, whose tags only add attributes to the ones there already.
bool NeverOpen(std::string_view name) {
  return Listed(name, {"area",   "base",  "basefont", "bgsound", "br",     "col",  "embed", "frame",
                       "hr",     "image", "img",      "input",   "keygen", "link", "meta",  "param",
                       "source", "track", "wbr",      "html",    "head",   "body"});
}

// Elements whose text runs to their end tag, markup or not.
bool IsRawText(std::string_view name) {
  return Listed(name,
                {"script", "style", "textarea", "title", "xmp", "noembed", "noframes", "iframe"});
}

// Where an end tag of another name stops looking for its element.
bool IsSpecial(std::string_view name) {
  return Listed(
      name, {"address", "applet",     "area",     "article",    "aside",     "base",     "basefont",
             "bgsound", "blockquote", "body",     "br",         "button",    "caption",  "center",
             "col",     "colgroup",   "dd",       "details",    "dir",       "div",      "dl",
             "dt",      "embed",      "fieldset", "figcaption", "figure",    "footer",   "form",
             "frame",   "frameset",   "h1",       "h2",         "h3",        "h4",       "h5",
             "h6",      "head",       "header",   "hgroup",     "hr",        "html",     "iframe",
             "img",     "input",      "keygen",   "li",         "link",      "listing",  "main",
             "marquee", "menu",       "meta",     "nav",        "noembed",   "noframes", "noscript",
             "object",  "ol",         "p",        "param",      "plaintext", "pre",      "script",
             "search",  "section",    "select",   "source",     "style",     "summary",  "table",
             "tbody",   "td",         "template", "textarea",   "tfoot",     "th",       "thead",
             "title",   "tr",         "track",    "ul",         "wbr",       "xmp"});
}

// Start tags that close an open <p> on top.
bool ClosesParagraph(std::string_view name) {
  return Listed(
      name,
      {"address", "article", "aside",    "blockquote", "center", "details", "dialog",  "dir",
       "div",     "dl",      "fieldset", "figcaption", "figure", "footer",  "header",  "hgroup",
       "main",    "menu",    "nav",      "ol",         "p",      "search",  "section", "summary",
       "ul",      "h1",      "h2",       "h3",         "h4",     "h5",      "h6",      "pre",
       "listing", "form",    "table",    "hr",         "xmp"});
}

// Start tags that leave SVG or MathML for HTML.
bool LeavesForeign(std::string_view name) {
  return Listed(
      name, {"b",      "big",  "blockquote", "body",  "br",   "center", "code",    "dd",   "div",
             "dl",     "dt",   "em",         "embed", "h1",   "h2",     "h3",      "h4",   "h5",
             "h6",     "head", "hr",         "i",     "img",  "li",     "listing", "menu", "meta",
             "nobr",   "ol",   "p",          "pre",   "ruby", "s",      "small",   "span", "strong",
             "strike", "sub",  "sup",        "table", "tt",   "u",      "ul",      "var"});
}

bool IsFormatting(std::string_view name) {
  return Listed(name, {"a", "b", "big", "code", "em", "font", "i", "nobr", "s", "small", "strike",
                       "strong", "tt", "u"});
}

bool IsHeading(std::string_view name) {
  return name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6';
}

struct Open {
  std::string Key;  // the name, with "svg " or "math " before a foreign one
  HtmlSpace Space;
  bool HtmlInside;  // its content follows the HTML rules: an HTML element, or foreignObject...
};

struct Estimate {
  std::vector<Open> Stack;
  std::unordered_map<std::string, std::vector<size_t>> At;  // places in Stack, by Key
  std::vector<size_t> Special;                              // places of special elements
  std::vector<size_t> HtmlAt;                               // places of HTML elements
  size_t Code = 0;                                          // <pre> and <code> open
  // Formatting elements whose end tag has not come: the parser opens them
  // again in every new block, so their count is cut down like the depth.
  std::unordered_map<std::string, size_t> Formatting;
  size_t FormattingCount = 0;
};

std::string KeyOf(std::string_view name, HtmlSpace space) {
  if (space == HtmlSpace::Svg) return "svg " + std::string(name);
  if (space == HtmlSpace::MathMl) return "math " + std::string(name);
  return std::string(name);
}

void Push(Estimate* open, std::string_view name, HtmlSpace space) {
  const size_t place = open->Stack.size();
  const bool html = space == HtmlSpace::Html;
  const bool integration =
      (space == HtmlSpace::Svg && Listed(name, {"foreignobject", "desc", "title"})) ||
      (space == HtmlSpace::MathMl && Listed(name, {"mi", "mo", "mn", "ms", "mtext"}));
  open->Stack.push_back({KeyOf(name, space), space, html || integration});
  open->At[open->Stack.back().Key].push_back(place);
  if ((html && IsSpecial(name)) || integration) open->Special.push_back(place);
  if (html) open->HtmlAt.push_back(place);
  if (html && (name == "pre" || name == "code")) ++open->Code;
}

void Pop(Estimate* open) {
  const Open& top = open->Stack.back();
  const size_t place = open->Stack.size() - 1;
  open->At[top.Key].pop_back();
  if (!open->Special.empty() && open->Special.back() == place) open->Special.pop_back();
  if (!open->HtmlAt.empty() && open->HtmlAt.back() == place) open->HtmlAt.pop_back();
  if (top.Space == HtmlSpace::Html && (top.Key == "pre" || top.Key == "code")) --open->Code;
  open->Stack.pop_back();
}

// Pops every element from the top down to the one at `place`, that one too.
void PopTo(Estimate* open, size_t place) {
  while (open->Stack.size() > place) Pop(open);
}

// The place of the nearest open element of `key`, or -1.
long Nearest(const Estimate& open, const std::string& key) {
  auto entry = open.At.find(key);
  if (entry == open.At.end() || entry->second.empty()) return -1;
  return static_cast<long>(entry->second.back());
}

long Last(const std::vector<size_t>& places) {
  return places.empty() ? -1 : static_cast<long>(places.back());
}

bool TopIs(const Estimate& open, std::string_view key) {
  return !open.Stack.empty() && open.Stack.back().Key == key;
}

// The end of a formatting element of `name`, by its end tag or by another of its name.
void EndFormatting(Estimate* open, const std::string& name) {
  auto entry = open->Formatting.find(name);
  if (entry == open->Formatting.end() || entry->second == 0) return;
  --entry->second;
  --open->FormattingCount;
}

// The rules of an HTML start tag named `name`.
void StartHtml(Estimate* open, const std::string& name) {
  if (name == "svg") return Push(open, name, HtmlSpace::Svg);
  if (name == "math") return Push(open, name, HtmlSpace::MathMl);
  if (TopIs(*open, "p") && ClosesParagraph(name)) Pop(open);
  if (IsHeading(name) && !open->Stack.empty() && IsHeading(open->Stack.back().Key)) Pop(open);
  if (Listed(name, {"a", "nobr", "button", "li", "dd", "dt"})) {
    long same = Nearest(*open, name);
    if (name == "dd" || name == "dt") same = std::max(Nearest(*open, "dd"), Nearest(*open, "dt"));
    // <a> and <nobr> close theirs anywhere; a list item closes one that no special element holds.
    if (same >= 0 && (name == "a" || name == "nobr" || same >= Last(open->Special)))
      PopTo(open, static_cast<size_t>(same));
    if (name == "a" || name == "nobr") EndFormatting(open, name);
  }
  if (name == "option" && TopIs(*open, "option")) Pop(open);
  if (name == "optgroup") {
    if (TopIs(*open, "option")) Pop(open);
    if (TopIs(*open, "optgroup")) Pop(open);
  }
  if (Listed(name, {"td", "th", "tr", "tbody", "thead", "tfoot"})) {
    // A cell closes the cell, a row the row, a section the section open in the same table.
    const long table = Nearest(*open, "table");
    const long row = Nearest(*open, "tr");
    const long section =
        std::max({Nearest(*open, "tbody"), Nearest(*open, "thead"), Nearest(*open, "tfoot")});
    long close = std::max(Nearest(*open, "td"), Nearest(*open, "th"));
    if (name == "tr" && row > table) close = row;
    if (name != "td" && name != "th" && name != "tr") close = section > table ? section : row;
    if (close > table) PopTo(open, static_cast<size_t>(close));
  }
  if (NeverOpen(name) || IsRawText(name)) return;  // raw text is skipped to its end tag
  if (IsFormatting(name)) {
    ++open->Formatting[name];
    ++open->FormattingCount;
  }
  Push(open, name, HtmlSpace::Html);
}

void EndHtml(Estimate* open, const std::string& name) {
  if (name == "body" || name == "html" || name == "head" || name == "br") return;
  if (IsFormatting(name)) EndFormatting(open, name);
  long place = Nearest(*open, name);
  if (IsHeading(name))
    for (const char* heading : {"h1", "h2", "h3", "h4", "h5", "h6"})
      place = std::max(place, Nearest(*open, heading));
  if (place >= 0 && place >= Last(open->Special)) PopTo(open, static_cast<size_t>(place));
}

// What an end tag does when the current element is foreign (an integration
// point too): it closes the nearest element of its name above the nearest
// HTML element, or follows the HTML rules.
void EndForeign(Estimate* open, const std::string& name) {
  const long place = std::max(Nearest(*open, KeyOf(name, HtmlSpace::Svg)),
                              Nearest(*open, KeyOf(name, HtmlSpace::MathMl)));
  if (place > Last(open->HtmlAt)) return PopTo(open, static_cast<size_t>(place));
  EndHtml(open, name);
}

struct Tag {
  size_t End = 0;               // past its ">", or the end of the page
  bool SelfClosing = false;     // "/>"
  bool FontAttributes = false;  // color, face or size, which make <font> leave foreign content
};

// Reads the attributes of the tag whose name ends at `at`, as the tokenizer
// does: a quote opens a value only after "=".
Tag ReadTag(std::string_view page, size_t at) {
  Tag tag;
  const size_t size = page.size();
  while (at < size) {
    while (at < size && (IsBlank(page[at]) || page[at] == '/')) {
      tag.SelfClosing = page[at] == '/';
      ++at;
    }
    if (at >= size) break;
    if (page[at] == '>') {
      tag.End = at + 1;
      return tag;
    }
    tag.SelfClosing = false;
    const size_t nameAt = at++;  // a first "=" belongs to the name
    while (at < size && !IsBlank(page[at]) && page[at] != '/' && page[at] != '>' && page[at] != '=')
      ++at;
    std::string attribute;
    for (size_t i = nameAt; i < at && attribute.size() < 6; ++i) attribute += Lower(page[i]);
    if (attribute == "color" || attribute == "face" || attribute == "size")
      tag.FontAttributes = true;
    while (at < size && IsBlank(page[at])) ++at;
    if (at >= size || page[at] != '=') continue;
    ++at;
    while (at < size && IsBlank(page[at])) ++at;
    if (at < size && (page[at] == '"' || page[at] == '\'')) {
      const size_t close = page.find(page[at], at + 1);
      at = close == std::string_view::npos ? size : close + 1;
    } else {
      while (at < size && !IsBlank(page[at]) && page[at] != '>') ++at;
    }
  }
  tag.End = size;
  return tag;
}

// The end of the raw text of `name` that starts at `at`: where its end tag starts.
size_t RawTextEnd(std::string_view page, size_t at, const std::string& name) {
  for (size_t end = page.find("</", at); end != std::string_view::npos;
       end = page.find("</", end + 2)) {
    size_t i = 0;
    while (i < name.size() && end + 2 + i < page.size() && Lower(page[end + 2 + i]) == name[i]) ++i;
    const size_t after = end + 2 + i;
    if (i == name.size() &&
        (after >= page.size() || IsBlank(page[after]) || page[after] == '/' || page[after] == '>'))
      return end;
  }
  return page.size();
}

// The end of the markup declaration or comment at `at` ("<!" or "<?").
size_t DeclarationEnd(std::string_view page, size_t at, bool foreign) {
  auto past = [&](size_t found, size_t length) {
    return found == std::string_view::npos ? page.size() : found + length;
  };
  if (page.substr(at, 4) == "<!--") {
    if (page.substr(at + 4, 1) == ">") return at + 5;
    if (page.substr(at + 4, 2) == "->") return at + 6;
    for (size_t dash = page.find("--", at + 4); dash != std::string_view::npos;
         dash = page.find("--", dash + 1)) {
      if (page.substr(dash + 2, 1) == ">") return dash + 3;
      if (page.substr(dash + 2, 2) == "!>") return dash + 4;
    }
    return page.size();
  }
  if (foreign && page.substr(at, 9) == "<![CDATA[") return past(page.find("]]>", at + 9), 3);
  return past(page.find('>', at + 2), 1);
}

// What the content of the current element follows.
HtmlSpace SpaceInside(const Estimate& open) {
  if (open.Stack.empty() || open.Stack.back().HtmlInside) return HtmlSpace::Html;
  return open.Stack.back().Space;
}

// What decides how the content of the current element is read.
std::pair<HtmlSpace, bool> KindOf(const Estimate& open) {
  return {SpaceInside(open), open.Code > 0};
}

// The element that a piece cut here lies in, and the depth it starts at.
HtmlPiece PieceAt(const Estimate& open, size_t start) {
  HtmlPiece piece;
  piece.Start = start;
  piece.InCode = open.Code > 0;
  if (open.Stack.empty()) {
    piece.Context = "body";
    return piece;
  }
  const Open& top = open.Stack.back();
  piece.Space = top.Space;
  piece.Context = top.Key.substr(top.Key.find(' ') + 1);
  return piece;
}

}  // namespace

std::vector<HtmlPiece> SplitDeepPage(std::string_view page) {
  std::vector<HtmlPiece> pieces(1);
  Estimate open;
  size_t base = 0;            // the depth at the start of the last piece
  size_t formattingBase = 0;  // formatting elements waiting at the start of the last piece
  auto kind = KindOf(open);
  size_t at = 0;
  while ((at = page.find('<', at)) != std::string_view::npos) {
    // Start tags and text follow the rules of what is inside the current
    // element; end tags and CDATA those of the element itself.
    const bool foreign = SpaceInside(open) != HtmlSpace::Html;
    const bool inForeign = !open.Stack.empty() && open.Stack.back().Space != HtmlSpace::Html;
    const char next = at + 1 < page.size() ? page[at + 1] : '\0';
    if (next == '!' || next == '?') {
      at = DeclarationEnd(page, at, inForeign);
      continue;
    }
    const bool closing = next == '/';
    const size_t nameAt = at + (closing ? 2 : 1);
    if (nameAt >= page.size() || !IsLetter(page[nameAt])) {
      // "</>" is dropped, "</" before another byte starts a comment, "<" before one is text.
      at = closing ? DeclarationEnd(page, at, false) : at + 1;
      continue;
    }
    size_t nameEnd = nameAt;
    std::string name;
    while (nameEnd < page.size() && !IsBlank(page[nameEnd]) && page[nameEnd] != '/' &&
           page[nameEnd] != '>')
      name += Lower(page[nameEnd++]);
    const Tag tag = ReadTag(page, nameEnd);
    at = tag.End;
    if (closing) {
      if (inForeign)
        EndForeign(&open, name);
      else
        EndHtml(&open, name);
    } else if (!foreign) {
      StartHtml(&open, name);
      if (IsRawText(name)) at = RawTextEnd(page, at, name);
      if (name == "plaintext") at = page.size();
    } else if (LeavesForeign(name) || (name == "font" && tag.FontAttributes)) {
      while (SpaceInside(open) != HtmlSpace::Html) Pop(&open);
      StartHtml(&open, name);
    } else if (!tag.SelfClosing) {
      const HtmlSpace space = name == "svg"    ? HtmlSpace::Svg
                              : name == "math" ? HtmlSpace::MathMl
                                               : open.Stack.back().Space;
      Push(&open, name, space);
    }
    formattingBase = std::min(formattingBase, open.FormattingCount);
    if (open.Stack.size() >= base + PieceDepth ||
        open.FormattingCount >= formattingBase + PieceFormatting) {
      pieces.back().End = at;
      pieces.push_back(PieceAt(open, at));
      base = open.Stack.size();
      formattingBase = open.FormattingCount;
      kind = KindOf(open);
    } else if (open.Stack.size() < base) {
      // The element around the piece is closed. The parser goes on in it,
      // which is the same while the content follows the same rules.
      base = open.Stack.size();
      if (KindOf(open) != kind) {
        pieces.back().End = at;
        pieces.push_back(PieceAt(open, at));
        kind = KindOf(open);
      }
    }
  }
  pieces.back().End = page.size();
  return pieces;
}

}  // namespace prsloom
