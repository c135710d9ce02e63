// The Liquid half of tag_rewrite.h: Jekyll's tags, read in one pass.
#include <set>
#include <string>
#include <string_view>

#include "base/html_escape.h"
#include "site/tag_rewrite.h"
#include "site/tag_scan.h"

namespace prsloom {
namespace {

// Copies a page's text to the output piece by piece, replacing the Liquid tags it can resolve from
// the TagContext and handing the others to KeepTag with a reason. Scan finds each tag and ReadTag
// splits it; statements then go to Statement and outputs to OutputValue. Both leave the scan at a
// position past the tag or its whole block. A highlight block sends its body through Scan again by
// way of RewriteCode, so tags inside code are resolved before the fence is written. Text, notes
// and the count of rewritten tags gather in the TagScan's Out.
constexpr std::string_view NoRewrite = "no rewrite for it";

// A tag "{% name args %}" or an output "{{ expression }}", with Liquid's "-"
// that trims blanks taken off its inside.
struct LiquidTag {
  size_t Start = 0, End = 0;  // text[Start, End) is the whole tag
  // Views into the scanned text, valid only while it lives. Name and Args are split for an output
  // too, but only its Inner is read.
  std::string_view Name, Args, Inner;
};

struct Finders {
  // One cache for each closing mark, since "%}" and "}}" are searched for separately.
  FindCache StatementEnd, OutputEnd;
  // The transparent std::less<> lets count() take a string_view without building a string.
  std::set<std::string, std::less<>> Unclosed;  // closing names that no later tag has
};

bool ReadTag(std::string_view text, size_t start, FindCache* endCache, std::string_view close,
             LiquidTag* tag) {
  // The search starts past both opening characters, so the "%" of "{%}" cannot serve as the start
  // of its own "%}". On failure `*tag` is left as it was.
  const size_t end = FindAfter(text, close, start + 2, endCache);
  if (end == std::string_view::npos) return false;
  std::string_view inner = text.substr(start + 2, end - start - 2);
  // The "-" goes before the blanks do, as it touches the brace mark: "{%- link a.md -%}" gives
  // Inner "link a.md", Name "link" and Args "a.md".
  if (!inner.empty() && inner.front() == '-') inner.remove_prefix(1);
  if (!inner.empty() && inner.back() == '-') inner.remove_suffix(1);
  inner = TrimBlanks(inner);
  tag->Start = start;
  tag->End = end + 2;
  tag->Inner = inner;
  const size_t blank = inner.find_first_of(" \t\r\n");
  tag->Name = inner.substr(0, blank);
  tag->Args =
      blank == std::string_view::npos ? std::string_view() : TrimBlanks(inner.substr(blank));
  return true;
}

// The next statement tag named `name` at or after `from`, into `*tag`.
bool FindStatement(std::string_view text, size_t from, std::string_view name, Finders* finders,
                   LiquidTag* tag) {
  // One failed search settles the name for the rest of this scan. Without this, a page with many
  // unclosed "raw" tags would be read to its end again for each of them.
  if (finders->Unclosed.count(name) != 0) return false;
  FindCache ends;  // the scan's own cache must not run ahead of the scan
  for (size_t at = from;;) {
    const size_t open = text.find("{%", at);
    // `*tag` also receives the tags passed on the way, so after a false return it may hold an
    // unrelated one.
    if (open == std::string_view::npos || !ReadTag(text, open, &ends, "%}", tag)) {
      finders->Unclosed.emplace(name);
      return false;
    }
    if (tag->Name == name) return true;
    at = tag->End;
  }
}

// The first argument, without its quotes: "'my post' x" gives "my post". With no closing quote the
// word ends at the first blank and keeps its opening quote; empty arguments give "".
std::string_view FirstWord(std::string_view args) {
  args = TrimBlanks(args);
  if (args.size() >= 2 && (args.front() == '"' || args.front() == '\'')) {
    const size_t close = args.find(args.front(), 1);
    if (close != std::string_view::npos) return args.substr(1, close - 1);
  }
  return args.substr(0, args.find_first_of(" \t\r\n"));
}

// The text between a block's opening and closing tags, less the line end
// right after the opening and the blanks before the closing.
std::string_view BlockBody(std::string_view text, size_t start, size_t end) {
  std::string_view body = text.substr(start, end - start);
  // Just one line end goes, "\r\n" or "\n", so blank lines and the first line's indentation
  // survive: "\n  a\n  " becomes "  a\n".
  if (!body.empty() && body.front() == '\r') body.remove_prefix(1);
  if (!body.empty() && body.front() == '\n') body.remove_prefix(1);
  while (!body.empty() && (body.back() == ' ' || body.back() == '\t')) body.remove_suffix(1);
  return body;
}

// The result points into `table`, which must outlive it; null means the name is not there.
const std::string* LookUp(const std::map<std::string, std::string>& table, std::string_view name) {
  auto found = table.find(std::string(name));
  return found == table.end() ? nullptr : &found->second;
}

void Scan(TagScan* scan, const TagContext& context);

// Rewrites `body`, the inside of a highlight block of the document.
std::string RewriteCode(TagScan* scan, std::string_view body, const TagContext& context) {
  // `body` must be a view into scan->Text, not a copy: its offset there is found by subtracting
  // pointers, and gives the line at which the inner scan starts counting.
  TagScan inner =
      StartScan(body, LineAt(scan, static_cast<size_t>(body.data() - scan->Text.data())), true);
  Scan(&inner, context);
  TagRewrite& out = inner.Out;
  // The inner scan has its own Out, so its count and notes are added to the outer one here or they
  // would be lost.
  scan->Out.Rewritten += out.Rewritten;
  scan->Out.Notes.insert(scan->Out.Notes.end(), out.Notes.begin(), out.Notes.end());
  return out.Text;
}

// What an output "{{ ... }}" stands for; false when it is no form we rewrite.
bool OutputValue(const LiquidTag& tag, const TagContext& context, std::string* value,
                 bool* isBase) {
  std::string_view expression = tag.Inner;
  const size_t bar = expression.find('|');
  const std::string_view base = TrimBlanks(expression.substr(0, bar));
  std::string_view filter;
  if (bar != std::string_view::npos) {
    filter = TrimBlanks(expression.substr(bar + 1));
    // Only a single filter is handled; a chain such as "x | a | b" is refused before `*isBase` is
    // set, so the caller initialises it.
    if (filter.find('|') != std::string_view::npos) return false;
  }
  *isBase = false;
  if (base.size() >= 2 && (base.front() == '"' || base.front() == '\'') &&
      base.back() == base.front()) {
    std::string_view name = base.substr(1, base.size() - 2);
    if (filter.empty()) {
      *value = std::string(name);
      return true;
    }
    const bool absolute = name.find("://") != std::string_view::npos;
    while (!name.empty() && name.front() == '/') name.remove_prefix(1);
    if (filter == "relative_url") {
      *value = absolute ? std::string(base.substr(1, base.size() - 2))
                        : LinkFrom(context.RootPrefix, name);
      return true;
    }
    if (filter == "absolute_url") {
      *value = absolute ? std::string(base.substr(1, base.size() - 2))
                        : context.SiteUrl + context.BasePath + "/" + std::string(name);
      return true;
    }
    return false;
  }
  if (!filter.empty()) return false;
  if (base == "site.baseurl") {
    *isBase = true;
    // The page's own text usually goes on with "/", so the prefix gives up its last character:
    // "../" becomes "..". An empty prefix becomes ".", because "" before "/a.css" would point to
    // the top of the host.
    std::string root = context.RootPrefix;
    if (!root.empty()) root.pop_back();
    *value = root.empty() ? "." : root;
    return true;
  }
  if (base == "site.url") {
    *value = context.SiteUrl;
    return true;
  }
  if (base == "site.title" || base == "site.description" || base == "site.author" ||
      base == "site.author.name") {
    *value = EscapeHtml(base == "site.title"         ? context.SiteTitle
                        : base == "site.description" ? context.SiteDescription
                                                     : context.SiteAuthor);
    return true;
  }
  return false;
}

// Rewrites the statement `tag`; returns where the scan goes on.
size_t Statement(TagScan* scan, const LiquidTag& tag, const TagContext& context, Finders* finders) {
  std::string_view text = scan->Text;
  std::string& out = scan->Out.Text;
  LiquidTag end;
  if (tag.Name == "raw" || tag.Name == "comment" || tag.Name == "highlight") {
    const std::string close = "end" + std::string(tag.Name);
    // Without a closing tag only the opening one is kept, and the scan goes on right behind it, so
    // the would-be body is still rewritten.
    if (!FindStatement(text, tag.End, close, finders, &end)) {
      KeepTag(scan, tag.Start, tag.End, "no {% " + close + " %} after it");
      return tag.End;
    }
    ++scan->Out.Rewritten;
    if (tag.Name == "raw") {
      // Copied without a scan, so "{{ x }}" inside raw stays literal. A comment block matches
      // neither branch and adds nothing.
      out += text.substr(tag.End, end.Start - tag.End);
    } else if (tag.Name == "highlight") {
      const std::string_view body = BlockBody(text, tag.End, end.Start);
      const std::string code = RewriteCode(scan, body, context);
      AppendFence(scan, FirstWord(tag.Args), code);
      // Text that follows the closing tag on the same line is moved to a new one, away from the
      // fence.
      if (end.End < text.size() && text[end.End] != '\n' && text[end.End] != '\r') out += '\n';
    }
    return end.End;
  }
  if (tag.Name == "post_url" || tag.Name == "link") {
    const std::string_view name = FirstWord(tag.Args);
    const std::string* address = nullptr;
    if (tag.Name == "post_url") {
      address = LookUp(context.Posts, name);
      // The name is tried whole first, then without its folders: "sub/2020-01-02-bees" falls back
      // to "2020-01-02-bees".
      const size_t slash = name.rfind('/');
      if (address == nullptr && slash != std::string_view::npos)
        address = LookUp(context.Posts, name.substr(slash + 1));
    } else {
      std::string_view path = name;
      while (!path.empty() && path.front() == '/') path.remove_prefix(1);
      address = LookUp(context.Paths, path);
    }
    if (address == nullptr) {
      KeepTag(scan, tag.Start, tag.End, "names nothing that was imported");
    } else {
      out += LinkFrom(context.RootPrefix, *address);
      ++scan->Out.Rewritten;
    }
    return tag.End;
  }
  if (tag.Name == "include") {
    const std::string_view name = FirstWord(tag.Args);
    auto found = context.Includes.find(std::string(name));
    if (found == context.Includes.end()) {
      WarnTag(scan, tag.Start, tag.End, "_includes has no " + std::string(name) + ": left out");
      // Leaving the tag out counts as a rewrite, unlike the tags given to KeepTag.
      ++scan->Out.Rewritten;
    } else if (found->second.find("{%") != std::string::npos ||
               found->second.find("{{") != std::string::npos) {
      // An included file's bytes are appended without being scanned, so any tags in them would
      // reach the output unresolved.
      KeepTag(scan, tag.Start, tag.End, "the included file holds template tags");
    } else {
      std::string_view bytes = found->second;
      // The file's last line ends go, so an include in the middle of a sentence does not break the
      // line.
      while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r'))
        bytes.remove_suffix(1);
      out += bytes;
      ++scan->Out.Rewritten;
    }
    return tag.End;
  }
  if (tag.Name == "gist" && !FirstWord(tag.Args).empty()) {
    // The gist plugin's tag, as a link: {% gist user/id [file] %}.
    const std::string gist(FirstWord(tag.Args));
    out += "[gist " + gist + "](https://gist.github.com/" + gist + ")";
    ++scan->Out.Rewritten;
    return tag.End;
  }
  // Reached by every other statement, a gist without an id and a closing tag that stands alone.
  KeepTag(scan, tag.Start, tag.End, std::string(NoRewrite));
  return tag.End;
}

void Scan(TagScan* scan, const TagContext& context) {
  std::string_view text = scan->Text;
  std::string& out = scan->Out.Text;
  Finders finders;
  // Everything before `copied` is already dealt with. Text between tags is appended only when the
  // next tag is found, or after the loop.
  size_t copied = 0;
  for (size_t at = 0;;) {
    const size_t open = text.find('{', at);
    if (open == std::string_view::npos || open + 1 >= text.size()) break;
    const char kind = text[open + 1];
    LiquidTag tag;
    if ((kind != '%' && kind != '{') ||
        !ReadTag(text, open, kind == '%' ? &finders.StatementEnd : &finders.OutputEnd,
                 kind == '%' ? "%}" : "}}", &tag)) {
      // Moves on by one character, not two, so that in "{{% raw %}" with no "}}" after it the
      // second "{" can still open a statement.
      at = open + 1;
      continue;
    }
    out += text.substr(copied, open - copied);
    if (kind == '%') {
      at = Statement(scan, tag, context, &finders);
    } else {
      std::string value;
      bool isBase = false;
      if (!OutputValue(tag, context, &value, &isBase)) {
        KeepTag(scan, tag.Start, tag.End, std::string(NoRewrite));
      } else {
        // "{{ site.baseurl }}{% post_url x %}": the link that follows is whole already.
        LiquidTag next;
        // Only a tag that directly touches the output counts. Peeking with the shared cache does
        // not run ahead, as the scan reads this same tag next.
        const bool linkFollows = isBase && text.substr(tag.End, 2) == "{%" &&
                                 ReadTag(text, tag.End, &finders.StatementEnd, "%}", &next) &&
                                 (next.Name == "post_url" || next.Name == "link");
        if (!linkFollows) out += value;
        ++scan->Out.Rewritten;
      }
      at = tag.End;
    }
    copied = at;
  }
  out += text.substr(copied);
}

}  // namespace

TagRewrite RewriteLiquid(std::string_view text, unsigned long firstLine,
                         const TagContext& context) {
  // `firstLine` is the line on which `text` starts in its file, so that noted lines match the file
  // even when something before the text was cut off.
  TagScan scan = StartScan(text, firstLine, false);
  Scan(&scan, context);
  return std::move(scan.Out);
}

}  // namespace prsloom
