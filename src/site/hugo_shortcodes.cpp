// The Hugo half of tag_rewrite.h: shortcodes, read in one pass.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/html_escape.h"
#include "site/tag_rewrite.h"
#include "site/tag_scan.h"

namespace prsloom {
namespace {

// "{{< name args >}}" or "{{% name args %}}": its place, name and arguments.
struct Shortcode {
  size_t Start = 0, End = 0;
  char Mark = '<';         // '<' or '%'
  bool Comment = false;    // "{{</* ... */>}}"
  std::string_view Inner;  // between the marks
  std::string Name;        // "/name" for a closing one
  std::vector<std::string> Positional;
  std::map<std::string, std::string, std::less<>> Named;
};

// Shared by one run of Scan. Each closing mark has its own cache, as ">}}" and "%}}" are looked
// for separately.
struct Finders {
  FindCache AngleEnd, PercentEnd;
  // Set once a search ran to the end of the text without meeting a closing highlight. Later
  // openings then give up at once, instead of each reading the rest of the text again.
  bool NoHighlightEnd = false;
};

// Splits the arguments: "quoted \"text\"", `raw text`, bare words and name=value.
void ReadArguments(std::string_view args, Shortcode* code) {
  size_t at = 0;
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  // Reads one value at `at` and moves past it. A bare value ends at a blank or "=", which is how
  // the loop below tells a name from a positional argument.
  const auto value = [&](std::string* into) {
    if (at < args.size() && (args[at] == '"' || args[at] == '`')) {
      const char quote = args[at++];
      while (at < args.size() && args[at] != quote) {
        // A backslash gives the byte after it as it is, in double quotes only; in backquotes it
        // stays an ordinary byte.
        if (quote == '"' && args[at] == '\\' && at + 1 < args.size()) ++at;
        *into += args[at++];
      }
      // Steps over the closing quote. When there is none, `at` ends up one past the size, so the
      // tests below compare with < and >= and not with ==.
      ++at;
    } else {
      while (at < args.size() && !blank(args[at]) && args[at] != '=') *into += args[at++];
    }
  };
  while (true) {
    while (at < args.size() && blank(args[at])) ++at;
    if (at >= args.size()) break;
    std::string word;
    const bool quoted = args[at] == '"' || args[at] == '`';
    const size_t before = at;
    value(&word);
    // Only a bare word can be a name. So src="a.png" "b" gives Named["src"] = a.png and one
    // positional argument, b. A name given twice keeps its last value.
    if (!quoted && at < args.size() && args[at] == '=') {
      ++at;
      std::string named;
      value(&named);
      code->Named[word] = named;
    } else if (!(word == "/" && at >= args.size())) {  // "/" at the end: a self-closing shortcode
      code->Positional.push_back(word);
    }
    if (at == before) ++at;  // a stray "=" moves the scan on
  }
}

// The caller has made sure that "{{" is at `start` and that "<" or "%" follows within the text.
// False when no closing mark of the same kind comes after it; "{{<" is not closed by "%}}".
bool ReadShortcode(std::string_view text, size_t start, Finders* finders, Shortcode* code) {
  code->Mark = text[start + 2];
  const std::string close = code->Mark == '<' ? ">}}" : "%}}";
  const size_t end = FindAfter(text, close, start + 3,
                               code->Mark == '<' ? &finders->AngleEnd : &finders->PercentEnd);
  if (end == std::string_view::npos) return false;
  code->Start = start;
  // Both closing marks are three bytes long, so End is the first byte after the shortcode.
  code->End = end + 3;
  std::string_view inner = TrimBlanks(text.substr(start + 3, end - start - 3));
  if (inner.size() >= 4 && inner.substr(0, 2) == "/*" && inner.substr(inner.size() - 2) == "*/") {
    code->Comment = true;
    code->Inner = inner.substr(2, inner.size() - 4);
    return true;
  }
  code->Inner = inner;
  size_t at = 0;
  // "/highlight" and "/ highlight" both give the name "/highlight", the form that Rewrite compares
  // with.
  if (at < inner.size() && inner[at] == '/') {
    code->Name = "/";
    ++at;
    while (at < inner.size() && inner[at] == ' ') ++at;
  }
  const size_t nameEnd = inner.find_first_of(" \t\r\n", at);
  code->Name += std::string(inner.substr(at, nameEnd - at));
  if (nameEnd != std::string_view::npos) ReadArguments(inner.substr(nameEnd), code);
  return true;
}

// A named argument wins over one at `position`; neither gives "". Callers pass 99 for an argument
// that is read by name alone, a position that no ordinary shortcode fills.
std::string Argument(const Shortcode& code, std::string_view name, size_t position) {
  auto named = code.Named.find(name);
  if (named != code.Named.end()) return named->second;
  return position < code.Positional.size() ? code.Positional[position] : std::string();
}

// An attribute ` name="value"` when the value is set.
std::string Attribute(std::string_view name, const std::string& value) {
  // An empty value drops the attribute altogether, so callers can pass each argument without
  // testing it first.
  if (value.empty()) return std::string();
  return " " + std::string(name) + "=\"" + EscapeHtml(value) + "\"";
}

// Only src may come without a name, as the first argument. The link wraps the image alone and
// leaves the caption outside.
std::string Figure(const Shortcode& code) {
  const std::string link = Argument(code, "link", 99), title = Argument(code, "title", 99);
  const std::string caption = Argument(code, "caption", 99), attr = Argument(code, "attr", 99);
  std::string alt = Argument(code, "alt", 99);
  std::string html = "<figure" + Attribute("class", Argument(code, "class", 99)) + ">";
  if (!link.empty())
    html += "<a" + Attribute("href", link) + Attribute("target", Argument(code, "target", 99)) +
            Attribute("rel", Argument(code, "rel", 99)) + ">";
  html += "<img" + Attribute("src", Argument(code, "src", 0)) + Attribute("alt", alt) +
          Attribute("width", Argument(code, "width", 99)) +
          Attribute("height", Argument(code, "height", 99)) + ">";
  if (!link.empty()) html += "</a>";
  if (!title.empty() || !caption.empty() || !attr.empty()) {
    html += "<figcaption>";
    if (!title.empty()) html += "<h4>" + EscapeHtml(title) + "</h4>";
    // An attr without a caption still gets its paragraph; attrlink counts only when there is an
    // attr to carry the link.
    if (!caption.empty() || !attr.empty()) {
      html += "<p>" + caption;  // Markdown and HTML in a caption are the author's own
      const std::string attrLink = Argument(code, "attrlink", 99);
      if (!attr.empty())
        html += attrLink.empty()
                    ? EscapeHtml(attr)
                    : "<a" + Attribute("href", attrLink) + ">" + EscapeHtml(attr) + "</a>";
      html += "</p>";
    }
    html += "</figcaption>";
  }
  return html + "</figure>";
}

// The id, named or first, goes straight after `player`, which therefore has to end in "/".
std::string Video(const std::string& player, const Shortcode& code) {
  const std::string id = Argument(code, "id", 0);
  std::string title = Argument(code, "title", 99);
  if (title.empty()) title = "Video";
  return "<div class=\"video\"><iframe" + Attribute("src", player + id) +
         Attribute("title", title) + " loading=\"lazy\" allowfullscreen></iframe></div>";
}

// Gives a Markdown link and not an embedded script, so Rewrite adds it inline, without the blank
// line that an HTML block needs.
std::string Gist(const Shortcode& code) {
  const std::string user = Argument(code, "user", 0), id = Argument(code, "id", 1);
  const std::string file = Argument(code, "file", 2);
  std::string address = "https://gist.github.com/" + user + "/" + id;
  if (!file.empty()) {
    // The fragment follows the page's own anchors: lowered, with "." as "-". My_File.rb becomes
    // #file-my_file-rb.
    address += "#file-";
    for (char c : file)
      address += c == '.' ? '-' : (c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
  }
  return "[gist " + user + "/" + id + (file.empty() ? "" : " " + file) + "](" + address + ")";
}

// The address that a ref or relref names, from the document's folder; false when none.
bool Reference(const Shortcode& code, const TagContext& context, std::string* link) {
  std::string name = Argument(code, "path", 0);
  std::string fragment;
  // The fragment is cut off before the slashes are trimmed, since a final "/" stands in front of
  // the "#": "/posts/bees/#intro" becomes "posts/bees" and "#intro".
  const size_t hash = name.find('#');
  if (hash != std::string::npos) {
    fragment = name.substr(hash);
    name.erase(hash);
  }
  while (!name.empty() && name.front() == '/') name.erase(0, 1);
  while (!name.empty() && name.back() == '/') name.pop_back();
  if (name.empty()) {
    if (fragment.empty()) return false;
    *link = fragment;  // a heading of this document
    return true;
  }
  // Tries the name as written, then as a page, a leaf bundle and a section. The first one in Paths
  // wins, so "posts/bees" prefers posts/bees.md to posts/bees/index.md.
  for (const std::string& candidate :
       {name, name + ".md", name + "/index.md", name + "/_index.md"}) {
    auto found = context.Paths.find(candidate);
    if (found != context.Paths.end()) {
      *link = LinkFrom(context.RootPrefix, found->second) + fragment;
      return true;
    }
  }
  return false;
}

// Declared ahead because the two call each other: Scan hands each shortcode to Rewrite, which
// scans the body of a highlight.
void Scan(TagScan* scan, const TagContext& context);

// Whether the shortcode at text[start, end) stands alone on its line.
bool AloneOnLine(std::string_view text, size_t start, size_t end) {
  size_t before = start;
  while (before > 0 && (text[before - 1] == ' ' || text[before - 1] == '\t')) --before;
  size_t after = end;
  // A "\r" is passed over too, so that lines ending in "\r\n" count. The start and the end of the
  // text serve as line ends.
  while (after < text.size() && (text[after] == ' ' || text[after] == '\t' || text[after] == '\r'))
    ++after;
  return (before == 0 || text[before - 1] == '\n') && (after >= text.size() || text[after] == '\n');
}

// Appends the HTML block `html` in place of the shortcode; alone on its line,
// it is followed by a blank line, so that the Markdown after it stays Markdown.
void AppendHtml(TagScan* scan, const Shortcode& code, const std::string& html) {
  std::string_view text = scan->Text;
  scan->Out.Text += html;
  if (!AloneOnLine(text, code.Start, code.End)) return;
  size_t next = text.find('\n', code.End);
  if (next == std::string_view::npos) return;
  size_t at = next + 1;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r')) ++at;
  // Scan will still copy the line end behind the shortcode, so one more "\n" makes the blank line:
  // "{{< figure >}}\nText" gives the HTML, "\n" and "\nText". Nothing is added when a blank line
  // or the end of the text follows already.
  if (at < text.size() && text[at] != '\n') scan->Out.Text += '\n';
}

// Handles `code`; returns where the scan goes on.
size_t Rewrite(TagScan* scan, const Shortcode& code, const TagContext& context, Finders* finders) {
  std::string_view text = scan->Text;
  std::string& out = scan->Out.Text;
  if (code.Comment) {
    out += code.Mark == '<' ? "{{< " : "{{% ";
    out += TrimBlanks(code.Inner);
    out += code.Mark == '<' ? " >}}" : " %}}";
    ++scan->Out.Rewritten;
    return code.End;
  }
  const std::string& name = code.Name;
  if (name == "highlight") {
    Shortcode end;
    bool found = false;
    Finders ahead;  // the scan's own caches must not run ahead of the scan
    // Looks for the first closing highlight. Other shortcodes are stepped over whole, so a closing
    // tag inside a commented one does not end the block.
    for (size_t at = code.End; !finders->NoHighlightEnd;) {
      const size_t open = text.find("{{", at);
      if (open == std::string_view::npos || open + 2 >= text.size()) break;
      end = Shortcode();
      if ((text[open + 2] == '<' || text[open + 2] == '%') &&
          ReadShortcode(text, open, &ahead, &end)) {
        if (end.Name == "/highlight") {
          found = true;
          break;
        }
        at = end.End;
      } else {
        // One byte on and not two, so that in "{{{<" the pair starting at the second brace is
        // still tried.
        at = open + 1;
      }
    }
    if (!found) {
      // The opening tag stays, and the scan resumes right behind it, so the shortcodes that follow
      // are still rewritten.
      finders->NoHighlightEnd = true;
      KeepTag(scan, code.Start, code.End, "no {{< /highlight >}} after it");
      return code.End;
    }
    std::string_view body = text.substr(code.End, end.Start - code.End);
    // Drops the one line end after the opening tag, "\r" before "\n"; further blank lines belong
    // to the code. The loop below takes off the indentation of the closing tag.
    if (!body.empty() && body.front() == '\r') body.remove_prefix(1);
    if (!body.empty() && body.front() == '\n') body.remove_prefix(1);
    while (!body.empty() && (body.back() == ' ' || body.back() == '\t')) body.remove_suffix(1);
    // `body` is still a view into `text`, so the difference of the pointers is its offset, and the
    // inner notes get line numbers of the whole text.
    TagScan inner =
        StartScan(body, LineAt(scan, static_cast<size_t>(body.data() - text.data())), true);
    Scan(&inner, context);
    // The inner count plus one for the highlight itself.
    scan->Out.Rewritten += inner.Out.Rewritten + 1;
    scan->Out.Notes.insert(scan->Out.Notes.end(), inner.Out.Notes.begin(), inner.Out.Notes.end());
    AppendFence(scan, Argument(code, "lang", 0), inner.Out.Text);
    // Text on the same line as the closing tag moves to a new line, as a closing fence has to
    // stand alone.
    if (end.End < text.size() && text[end.End] != '\n' && text[end.End] != '\r') out += '\n';
    return end.End;
  }
  if (name == "figure") {
    AppendHtml(scan, code, Figure(code));
  } else if (name == "youtube") {
    AppendHtml(scan, code, Video("https://www.youtube.com/embed/", code));
  } else if (name == "vimeo") {
    AppendHtml(scan, code, Video("https://player.vimeo.com/video/", code));
  } else if (name == "gist") {
    out += Gist(code);
  } else if (name == "ref" || name == "relref") {
    std::string link;
    if (!Reference(code, context, &link)) {
      KeepTag(scan, code.Start, code.End, "names nothing that was imported");
      return code.End;
    }
    // Just the address, since a ref usually stands inside the parentheses of a Markdown link.
    out += link;
  } else {
    // Closing tags without an opening highlight end up here too, as their names begin with "/".
    KeepTag(scan, code.Start, code.End, "no rewrite for it");
    return code.End;
  }
  ++scan->Out.Rewritten;
  return code.End;
}

void Scan(TagScan* scan, const TagContext& context) {
  std::string_view text = scan->Text;
  Finders finders;
  // Text before `copied` has been dealt with. A "{{" that opens no shortcode moves only `at`, so
  // its bytes go out with the next stretch copied.
  size_t copied = 0;
  for (size_t at = 0;;) {
    const size_t open = text.find("{{", at);
    if (open == std::string_view::npos || open + 2 >= text.size()) break;
    Shortcode code;
    if ((text[open + 2] != '<' && text[open + 2] != '%') ||
        !ReadShortcode(text, open, &finders, &code)) {
      at = open + 1;
      continue;
    }
    // The text in front has to go out first, because Rewrite appends to the same output.
    scan->Out.Text += text.substr(copied, open - copied);
    at = copied = Rewrite(scan, code, context, &finders);
  }
  scan->Out.Text += text.substr(copied);
}

}  // namespace

TagRewrite RewriteShortcodes(std::string_view text, unsigned long firstLine,
                             const TagContext& context) {
  TagScan scan = StartScan(text, firstLine, false);
  Scan(&scan, context);
  return std::move(scan.Out);
}

}  // namespace prsloom
