// Every name is a normal path relative to the current folder (NormalPath), so
// a link and a file compare as strings. Pages are read once; the ids of a
// page are kept for the fragments that other pages name.
#include "site/site_check.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string_view>
#include <tuple>

#include "site/css_urls.h"
#include "site/html_scan.h"
#include "site_watch/log_inputs.h"
#include "site_watch/site_build.h"
#include "site_watch/site_files.h"

namespace prsloom {
namespace {

namespace fs = std::filesystem;

struct Finding {
  std::string File;
  size_t Line = 0;
  size_t Column = 0;
  std::string Message;
};

// The files and folders of the output, links to files counted as files.
struct Output {
  std::string Top;
  std::set<std::string> Files;
  std::set<std::string> Folders;
};

// The bytes stay beside the scan because findings hold offsets, which Report turns into lines only
// when an error is found.
struct Page {
  std::string Bytes;
  HtmlScan Scan;
};

// The state that one CheckSite run shares. Out and Pages are complete before the first link is
// checked, since a link may name any file and any page; Linked and Findings grow while links are
// checked. Settings is a reference, so the caller's settings must outlive the checker.
struct Checker {
  const CheckSettings& Settings;
  Output Out;
  std::map<std::string, Page> Pages;  // the HTML files of the output, by name
  std::set<std::string> Linked;       // pages that another page links to
  std::vector<Finding> Findings;
  int Links = 0;
};

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

bool IsHtml(std::string_view name) { return EndsWith(name, ".html") || EndsWith(name, ".htm"); }

// Lists the output by normal path. An error ends the walk and keeps what was found so far, so a
// folder that cannot be opened gives an empty list.
Output ListOutput(const std::string& outDir) {
  Output out;
  out.Top = NormalPath(outDir);
  std::error_code error;
  for (fs::recursive_directory_iterator it(out.Top, error), end; !error && it != end;
       it.increment(error)) {
    std::error_code kind;
    const std::string name = NormalPath(it->path().string());
    if (it->is_directory(kind)) {
      out.Folders.insert(name);
      // is_directory follows links, so a link to a folder counts as a folder, but what lies under
      // it is not listed.
      if (it->is_symlink(kind)) it.disable_recursion_pending();
    } else if (it->is_regular_file(kind)) {
      out.Files.insert(name);
    }
  }
  return out;
}

// The 1-based line and byte column of `offset` in `text`.
std::pair<size_t, size_t> PlaceOf(std::string_view text, size_t offset) {
  offset = std::min(offset, text.size());
  const std::string_view before = text.substr(0, offset);
  const size_t line = 1 + static_cast<size_t>(std::count(before.begin(), before.end(), '\n'));
  const size_t lineStart = before.rfind('\n');
  const size_t column = lineStart == std::string_view::npos ? offset + 1 : offset - lineStart;
  return {line, column};
}

void Report(Checker* checker, const std::string& file, std::string_view text, size_t offset,
            const std::string& message) {
  auto [line, column] = PlaceOf(text, offset);
  checker->Findings.push_back({file, line, column, message});
}

// Returns -1 for a byte that is no hex digit, which PercentDecoded tests before it uses the value.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes in one pass, so "a%20b" gives "a b" and "%2520" gives "%20", not a blank. A "%" without
// two hex digits after it stays as it is.
std::string PercentDecoded(std::string_view text) {
  std::string decoded;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() + 0 && HexValue(text[i + 1]) >= 0 &&
        HexValue(text[i + 2]) >= 0) {
      decoded += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

bool IsUrlBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// True for an address that leaves the site: a scheme ("https:", "mailto:",
// "data:") or a host ("//cdn.example").
bool IsExternal(std::string_view link) {
  if (link.substr(0, 2) == "//") return true;
  for (size_t i = 0; i < link.size(); ++i) {
    const char c = link[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    // A colon ends a scheme only when something stands before it, and the test below has let only
    // scheme characters through to here. So "mailto:x" is external, while "a/b:c" stops at the
    // slash and is local.
    if (c == ':') return i > 0;
    if (!letter && (i == 0 || !((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')))
      return false;
  }
  return false;
}

struct Target {
  std::string Path;      // the file it names; "" for the page itself
  std::string Fragment;  // decoded, without "#"
  bool HasFragment = false;
  bool Outside = false;  // it leaves the output folder
};

// Turns a local link into the name of a file in the output. Example: with Top "out",
// "../img/p.png?v=2#x" on out/blog/a.html loses "#x" to Fragment and "?v=2" altogether, is joined
// to "out/blog" and becomes "out/img/p.png". Whether that file exists is left to CheckLink.
Target Resolve(const Output& out, const std::string& page, std::string_view link) {
  Target target;
  const size_t hash = link.find('#');
  if (hash != std::string_view::npos) {
    target.HasFragment = true;
    target.Fragment = PercentDecoded(link.substr(hash + 1));
    link = link.substr(0, hash);
  }
  // The fragment is cut first, so a "?" inside it stays part of it. Without a "?" find gives npos,
  // and substr keeps the whole link.
  link = link.substr(0, link.find('?'));
  // Only a fragment or a query was given, or nothing at all: Path stays empty and means the page
  // itself.
  if (link.empty()) return target;
  // Decoded only after the cuts above, so "%23" and "%3F" stand for characters of a file name and
  // do not start a fragment or a query.
  const std::string path = PercentDecoded(link);
  // A leading slash means the top of the output folder; any other path starts from the folder of
  // the page.
  const std::string base =
      path.front() == '/' ? out.Top : fs::path(page).parent_path().generic_string();
  std::string joined = NormalPath(base.empty() ? path : base + "/" + path);
  // Tested on the joined path, so a link may climb out and come back: "../out/a.html" on
  // out/b.html still lands inside.
  if (!PathWithin(joined, out.Top)) {
    target.Outside = true;
    target.Path = joined;
    return target;
  }
  // A link to a folder names its index.html, with or without the slash at its end.
  if (path.back() == '/' || out.Folders.count(joined) != 0) joined += "/index.html";
  target.Path = joined;
  return target;
}

// Null for a file that is not in Pages: one that is no HTML, or a page that could not be read.
const HtmlScan* ScanOf(Checker* checker, const std::string& name) {
  auto page = checker->Pages.find(name);
  return page == checker->Pages.end() ? nullptr : &page->second.Scan;
}

// Checks one address, from HTML or CSS. `page` is the file that holds it, against which it is
// resolved; `text` is that whole file and `offset` the place of `link` in it, used to report a
// line and column.
void CheckLink(Checker* checker, const std::string& page, std::string_view text, size_t offset,
               std::string_view link) {
  while (!link.empty() && IsUrlBlank(link.front())) {
    link.remove_prefix(1);
    // Moves along with the blanks removed, so that the finding points at the address and not at
    // the blank before it.
    ++offset;
  }
  while (!link.empty() && IsUrlBlank(link.back())) link.remove_suffix(1);
  if (IsExternal(link)) return;
  // Counted after the external links are gone, so the total holds local links only, an empty one
  // included.
  ++checker->Links;
  const Target target = Resolve(checker->Out, page, link);
  std::string shown(1, '"');
  shown.append(link).push_back('"');
  if (target.Outside) {
    Report(checker, page, text, offset, shown + " leaves the output folder " + checker->Out.Top);
    return;
  }
  const std::string& file = target.Path.empty() ? page : target.Path;
  if (!target.Path.empty() && checker->Out.Files.count(file) == 0) {
    Report(checker, page, text, offset, shown + " names no file of the output (" + file + ")");
    return;
  }
  // A page's link to itself does not count, so a page that only it links to is still an orphan.
  if (file != page && checker->Pages.count(file) != 0) checker->Linked.insert(file);
  // An empty fragment and "top" lead to the top of the page in a browser without any id.
  if (!target.HasFragment || target.Fragment.empty() || target.Fragment == "top") return;
  const HtmlScan* scan = ScanOf(checker, file);
  if (scan == nullptr) return;  // not a page: a fragment of a picture or a feed is not ours
  if (std::find(scan->Ids.begin(), scan->Ids.end(), target.Fragment) != scan->Ids.end()) return;
  Report(checker, page, text, offset,
         shown + " names no id of " + (file == page ? std::string("this page") : file));
}

void CheckCss(Checker* checker, const std::string& file, std::string_view text, size_t start,
              std::string_view css, bool verbatim) {
  // Offsets within `css` fit the file only when the file holds it byte for byte. For a decoded
  // style attribute each finding is placed at the start of the value instead.
  for (const CssUrl& url : CssUrls(css))
    CheckLink(checker, file, text, start + (verbatim ? url.Offset : 0), url.Url);
}

// The addresses of a srcset: each candidate is an address and its size.
void CheckSrcset(Checker* checker, const std::string& page, std::string_view text,
                 const HtmlValue& value) {
  std::string_view set = value.Value;
  size_t at = 0;
  while (at < set.size()) {
    while (at < set.size() && (IsUrlBlank(set[at]) || set[at] == ',')) ++at;
    // An address runs to the next blank, so a comma inside it stays. In "a.png 1x, b.png 2x" the
    // first is 0 to 5, the descriptor is skipped to the comma at 8, and the second starts at 10.
    const size_t start = at;
    while (at < set.size() && !IsUrlBlank(set[at])) ++at;
    std::string_view url = set.substr(start, at - start);
    // A comma at the end of the address closes a candidate that has no descriptor. In "a.png,
    // b.png" the skip below would otherwise take b.png for the descriptor of a.png.
    const bool ended = !url.empty() && url.back() == ',';
    while (!url.empty() && url.back() == ',') url.remove_suffix(1);
    if (!url.empty())
      CheckLink(checker, page, text, value.Offset + (value.Verbatim ? start : 0), url);
    if (ended) continue;
    int depth = 0;  // a descriptor's parentheses may hold commas
    while (at < set.size() && (depth > 0 || set[at] != ',')) {
      if (set[at] == '(') ++depth;
      if (set[at] == ')' && depth > 0) --depth;
      ++at;
    }
  }
}

void CheckPage(Checker* checker, const std::string& name, const Page& page) {
  if (page.Scan.TooDeep) {
    Report(checker, name, page.Bytes, page.Scan.TooDeepAt,
           "elements nest more than " + std::to_string(MaxOpenElements) +
               " deep here: the page is not checked");
    return;
  }
  for (const HtmlValue& value : page.Scan.Links) {
    if (value.Attribute == "srcset")
      CheckSrcset(checker, name, page.Bytes, value);
    else
      CheckLink(checker, name, page.Bytes, value.Offset, value.Value);
  }
  for (const HtmlValue& style : page.Scan.Styles)
    CheckCss(checker, name, page.Bytes, style.Offset, style.Value, style.Verbatim);
}

// Two pages of the run that wrote one file: the log names it twice.
void CheckPagesWrittenTwice(Checker* checker) {
  const std::string& log = checker->Settings.Log;
  std::map<std::string, size_t> first;
  for (const PageLine& line : PageLines(log)) {
    const std::string name = NormalPath(line.Name);
    // emplace keeps the entry that is there, so a third writer of the file is also reported
    // against the first line.
    auto [seen, isNew] = first.emplace(name, line.Line);
    if (isNew) continue;
    checker->Findings.push_back({SiteLogFile, line.Line, line.Column,
                                 "two pages of the run wrote " + name + " (first on line " +
                                     std::to_string(seen->second) + ")"});
  }
}

void CheckOrphans(Checker* checker) {
  const std::string home = checker->Out.Top == "." ? "index.html" : checker->Out.Top + "/index.html";
  for (const auto& [name, page] : checker->Pages) {
    if (name == home || checker->Linked.count(name) != 0) continue;
    checker->Findings.push_back({name, 1, 1, "no other page links to this page"});
  }
}

}  // namespace

// Works in passes whose order matters: list the files, scan all pages, check the pages, check the
// style sheets, then the log and the orphans. Only then are the findings sorted and turned into
// text.
CheckReport CheckSite(const CheckSettings& settings) {
  // The values are matched to the fields of Checker by position, so a change in the order of its
  // fields must be made here too.
  Checker checker{settings, ListOutput(settings.OutDir), {}, {}, {}, 0};
  for (const std::string& name : checker.Out.Files) {
    if (!IsHtml(name)) continue;
    Page page;
    if (!ReadFileBytes(name, &page.Bytes)) {
      checker.Findings.push_back({name, 0, 0, "cannot be read"});
      continue;
    }
    page.Scan = ScanHtml(page.Bytes);
    checker.Pages.emplace(name, std::move(page));
  }
  // A second loop, because a fragment may name an id in a page that comes later by name.
  for (const auto& [name, page] : checker.Pages) CheckPage(&checker, name, page);
  for (const std::string& name : checker.Out.Files) {
    std::string css;
    if (EndsWith(name, ".css") && ReadFileBytes(name, &css)) CheckCss(&checker, name, css, 0, css, true);
  }
  CheckPagesWrittenTwice(&checker);
  if (settings.Orphans) CheckOrphans(&checker);

  std::stable_sort(checker.Findings.begin(), checker.Findings.end(),
                   [](const Finding& a, const Finding& b) {
                     return std::tie(a.File, a.Line, a.Column) < std::tie(b.File, b.Line, b.Column);
                   });
  CheckReport report;
  for (const Finding& finding : checker.Findings) {
    std::string line = finding.File;
    if (finding.Line != 0) {
      line.append(":").append(std::to_string(finding.Line));
      line.append(":").append(std::to_string(finding.Column));
    }
    report.Errors.push_back(line + ": error: " + finding.Message);
  }
  report.Pages = static_cast<int>(checker.Pages.size());
  report.Links = checker.Links;
  return report;
}

}  // namespace prsloom
