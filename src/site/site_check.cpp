// Every name is a normal path relative to the current folder (NormalPath), so
// a link and a file compare as strings. Each page is read, parsed and checked
// in turn, and only what other pages need of it is kept: its ids, for the
// fragments that other pages name, which are checked once all are read. So
// memory follows the links and ids of the site, not the bytes of its pages.
#include "site/site_check.h"


#include <algorithm>
#include <map>
#include <set>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "base/file_read.h"
#include "base/folder_list.h"
#include "base/path_names.h"
#include "site/css_urls.h"
#include "site/html_scan.h"
#include "site/link_cache.h"
#include "site/link_target.h"
#include "site/own_address.h"
#include "site/template_tags.h"
#include "site_watch/log_inputs.h"
#include "site_watch/site_build.h"
#include "site_watch/site_files.h"

namespace prsloom {
namespace {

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
  std::map<std::string, std::string> Unreadable;  // folders that could not be listed, and why
};

// What other pages need of a page once it is checked.
struct PageFacts {
  std::unordered_set<std::string> Ids;  // for fragments named by any number of links
  bool Refresh = false;                 // it sends its reader on with a meta refresh
};

// A fragment of another page, checked once every page is read.
struct FragmentLink {
  Finding Place;  // the message is the link as shown
  std::string Page;
  std::string Fragment;
};

struct Checker {
  const CheckSettings& Settings;
  Output Out;
  std::map<std::string, PageFacts> Pages;  // the HTML files of the output read, by name
  std::vector<FragmentLink> Fragments;
  std::set<std::string> Linked;  // pages that another page links to
  std::vector<Finding> Findings;
  int Links = 0;
  // Where the lines of each text start, made once the text has a finding.
  std::unordered_map<const char*, std::vector<size_t>> LineStarts;
  // With External: every place of every address to fetch, by address.
  std::map<std::string, std::vector<Finding>> ExternalPlaces;
  std::string SiteAddress;  // the site's own, from FetchableAddress, or ""
};

bool IsHtml(std::string_view name) { return name.ends_with(".html") || name.ends_with(".htm"); }

// Lists the output folder by folder, so that one that cannot be read is
// named and the others are still listed.
Output ListOutput(const std::string& outDir) {
  Output out;
  out.Top = NormalPath(outDir);
  std::vector<std::string> folders = {out.Top};
  while (!folders.empty()) {
    const std::string folder = folders.back();
    folders.pop_back();
    const Status listed = VisitFolderEntries(folder, [&](const std::string& entry, PathKind kind) {
      const std::string name = NormalPath(folder + "/" + entry);
      if (kind == PathKind::Folder) {
        out.Folders.insert(name);
        if (!IsSymbolicLink(name)) folders.push_back(name);
      } else if (kind == PathKind::File) {
        out.Files.insert(name);
      }
    });
    if (!listed.Ok()) out.Unreadable.emplace(folder, listed.Reason);
  }
  return out;
}

// The unreadable folder that holds `file`, or "".
std::string UnreadableAround(const Output& out, const std::string& file) {
  if (out.Unreadable.empty()) return std::string();
  for (std::string folder = file; folder != out.Top && folder.find('/') != std::string::npos;) {
    folder.resize(folder.rfind('/'));
    if (out.Unreadable.count(folder) != 0) return folder;
  }
  return std::string();
}

// The 1-based line and byte column of `offset` in `text`, whose line starts
// are kept after the first call, so that any number of findings in one text
// cost a search each.
std::pair<size_t, size_t> PlaceOf(Checker* checker, std::string_view text, size_t offset) {
  offset = std::min(offset, text.size());
  auto [entry, isNew] = checker->LineStarts.try_emplace(text.data());
  std::vector<size_t>& starts = entry->second;
  if (isNew) {
    starts.push_back(0);
    for (size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1))
      starts.push_back(at + 1);
  }
  const auto after = std::upper_bound(starts.begin(), starts.end(), offset);
  const size_t line = static_cast<size_t>(after - starts.begin());
  return {line, offset - starts[line - 1] + 1};
}

void Report(Checker* checker, const std::string& file, std::string_view text, size_t offset,
            const std::string& message) {
  auto [line, column] = PlaceOf(checker, text, offset);
  checker->Findings.push_back({file, line, column, message});
}

// Where a link stands: the file, its bytes, its address from the top of the
// output, and the <base href> of a page.
struct Source {
  const std::string& File;
  std::string_view Text;
  std::string Address;
  bool HasBase = false;
  std::string Base;
  const PageFacts* Facts = nullptr;  // of the page itself; none for a style sheet
};

Source SourceOf(const Checker& checker, const std::string& file, std::string_view text) {
  const std::string& top = checker.Out.Top;
  return {file, text, top == "." ? file : file.substr(top.size() + 1), false, {}, nullptr};
}

// `text` on one line: tabs and line ends dropped (as a browser drops them
// from a link) or, with `blank`, made blanks.
std::string OneLine(std::string_view text, bool blank) {
  std::string line;
  for (char c : text) {
    if (c != '\t' && c != '\n' && c != '\r')
      line += c;
    else if (blank)
      line += ' ';
  }
  return line;
}

// The file of the output that a local target names: a folder stands for its index.html.
std::string FileOf(const Output& out, const std::string& path, bool* outside) {
  std::string name = NormalPath(path.empty()     ? out.Top
                                : out.Top == "." ? path
                                                 : out.Top + "/" + path);
  *outside = !PathWithin(name, out.Top);
  if (path.empty() || path.back() == '/' || name == out.Top || out.Folders.count(name) != 0)
    name = name == "." ? "index.html" : name + "/index.html";
  return name;
}

// The local `target` of `link`: the file of the output that it names, and
// the fragment there.
void CheckLocal(Checker* checker, const Source& source, size_t offset, std::string_view link,
                const LinkTarget& target) {
  ++checker->Links;
  const std::string& page = source.File;
  std::string shown(1, '"');
  shown.append(OneLine(link.substr(0, link.find_last_not_of(" \t\n\r\f") + 1), false));
  shown.push_back('"');
  bool outside = false;
  const std::string file = target.SameDocument ? page : FileOf(checker->Out, target.Path, &outside);
  if (outside || target.Climbs) {
    Report(checker, page, source.Text, offset,
           shown + " leaves the output folder " + checker->Out.Top);
    return;
  }
  if (checker->Out.Files.count(file) == 0) {
    if (!UnreadableAround(checker->Out, file).empty()) return;  // named once, as unreadable
    Report(checker, page, source.Text, offset,
           shown + " names no file of the output (" + file + ")");
    return;
  }
  // Only a page's fragments are ours, not those of a picture or a feed.
  const bool toPage = IsHtml(file);
  if (file != page && toPage) checker->Linked.insert(file);
  if (!toPage || !target.HasFragment || target.Fragment.empty() || target.Fragment == "top") return;
  if (file != page) {
    auto [line, column] = PlaceOf(checker, source.Text, offset);
    checker->Fragments.push_back({{page, line, column, shown}, file, target.Fragment});
  } else if (source.Facts != nullptr && source.Facts->Ids.count(target.Fragment) == 0) {
    Report(checker, page, source.Text, offset, shown + " names no id of this page");
  }
}

void CheckLink(Checker* checker, const Source& source, size_t offset, std::string_view link) {
  while (!link.empty() && static_cast<unsigned char>(link.front()) <= 0x20) {
    link.remove_prefix(1);
    ++offset;
  }
  const LinkTarget target = ResolveLink(source.Address, source.HasBase, source.Base, link);
  if (target.External) {
    if (!checker->Settings.External) return;
    // A link without a scheme ("//cdn.example/x") is taken as a published page takes it.
    const bool hostOnly = target.Address.substr(0, 2) == "//";
    const std::string address =
        FetchableAddress(hostOnly ? "https:" + target.Address : target.Address, target.BaseAddress);
    if (address.empty()) return;  // mailto:, data:, a broken address
    std::string ownPath;
    if (!checker->SiteAddress.empty() && OwnAddressPath(address, checker->SiteAddress, &ownPath)) {
      // The site itself, perhaps not published yet: the file of the output answers.
      const size_t hash = link.find('#');
      if (hash != std::string_view::npos) ownPath.append(link.substr(hash));
      CheckLocal(checker, source, offset, link, ResolveLink("", false, "", ownPath));
      return;
    }
    auto [line, column] = PlaceOf(checker, source.Text, offset);
    std::string shown(1, '"');
    shown.append(target.BaseAddress.empty() ? target.Address : address).push_back('"');
    checker->ExternalPlaces[address].push_back({source.File, line, column, shown});
    return;
  }
  CheckLocal(checker, source, offset, link, target);
}

void CheckCss(Checker* checker, const Source& source, size_t start, std::string_view css,
              bool verbatim) {
  for (const CssUrl& url : CssUrls(css))
    CheckLink(checker, source, start + (verbatim ? url.Offset : 0), url.Url);
}

bool IsUrlBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// The addresses of a srcset: each candidate is an address and its size.
void CheckSrcset(Checker* checker, const Source& source, const HtmlValue& value) {
  std::string_view set = value.Value;
  size_t at = 0;
  while (at < set.size()) {
    while (at < set.size() && (IsUrlBlank(set[at]) || set[at] == ',')) ++at;
    const size_t start = at;
    while (at < set.size() && !IsUrlBlank(set[at])) ++at;
    std::string_view url = set.substr(start, at - start);
    const bool ended = !url.empty() && url.back() == ',';
    while (!url.empty() && url.back() == ',') url.remove_suffix(1);
    if (!url.empty()) CheckLink(checker, source, value.Offset + (value.Verbatim ? start : 0), url);
    if (ended) continue;
    int depth = 0;  // a descriptor's parentheses may hold commas
    while (at < set.size() && (depth > 0 || set[at] != ',')) {
      if (set[at] == '(') ++depth;
      if (set[at] == ')' && depth > 0) --depth;
      ++at;
    }
  }
}

// Template tags that a build left as they were, outside code.
void CheckTemplateTags(Checker* checker, const std::string& name, std::string_view bytes,
                       const HtmlScan& scan) {
  for (const HtmlSpan& span : scan.Texts) {
    for (const TemplateTag& tag : FindTemplateTags(bytes.substr(span.Offset, span.Size)))
      Report(checker, name, bytes, span.Offset + tag.Offset,
             "template tag left in the page: " + OneLine(tag.Text, true));
  }
}

// Reads the file `name` whole into `*bytes`; false, with a finding that says
// why, when it cannot.
bool ReadForCheck(Checker* checker, const std::string& name, std::string* bytes) {
  Result<std::string> read = ReadFileBytes(name);
  if (!read.Ok()) {
    checker->Findings.push_back({name, 0, 0, "cannot be read (" + read.Failure.Reason + ")"});
    return false;
  }
  *bytes = std::move(read.Value);
  return true;
}

// Reads, parses and checks the page `name`, and keeps its facts.
void CheckPage(Checker* checker, const std::string& name) {
  std::string bytes;
  if (!ReadForCheck(checker, name, &bytes)) return;
  const HtmlScan scan = ScanHtml(bytes);
  PageFacts& facts = checker->Pages[name];
  facts.Ids.insert(scan.Ids.begin(), scan.Ids.end());
  facts.Refresh = std::any_of(scan.Links.begin(), scan.Links.end(),
                              [](const HtmlValue& link) { return link.Attribute == "refresh"; });
  Source source = SourceOf(*checker, name, bytes);
  source.HasBase = scan.HasBase;
  source.Base = scan.Base.Value;
  source.Facts = &facts;
  for (const HtmlValue& value : scan.Links) {
    if (value.Attribute == "srcset")
      CheckSrcset(checker, source, value);
    else
      CheckLink(checker, source, value.Offset, value.Value);
  }
  for (const HtmlValue& style : scan.Styles)
    CheckCss(checker, source, style.Offset, style.Value, style.Verbatim);
  CheckTemplateTags(checker, name, bytes, scan);
  checker->LineStarts.clear();  // the bytes go now
}

void CheckStyleSheet(Checker* checker, const std::string& name) {
  std::string css;
  if (!ReadForCheck(checker, name, &css)) return;
  CheckCss(checker, SourceOf(*checker, name, css), 0, css, true);
  checker->LineStarts.clear();
}

// The fragments of other pages, now that every page's ids are known.
void CheckFragments(Checker* checker) {
  for (const FragmentLink& link : checker->Fragments) {
    auto page = checker->Pages.find(link.Page);
    if (page == checker->Pages.end() || page->second.Ids.count(link.Fragment) != 0) continue;
    Finding finding = link.Place;
    finding.Message += " names no id of " + link.Page;
    checker->Findings.push_back(std::move(finding));
  }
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

// Each external address once: a kept answer younger than a day stands for a
// live one (and, offline, for a dead one too); the others are fetched, and
// every answer is kept.
void CheckExternal(Checker* checker, CheckReport* report) {
  const CheckSettings& settings = checker->Settings;
  std::map<std::string, CachedAnswer> cache = ReadLinkCache(LinkCacheFile);
  std::vector<std::string> toFetch;
  std::map<std::string, FetchAnswer> answers;
  for (const auto& [address, places] : checker->ExternalPlaces) {
    ++report->External;
    auto kept = cache.find(address);
    const bool fresh = kept != cache.end() && kept->second.Time <= settings.Now &&
                       settings.Now - kept->second.Time < LinkCacheSeconds;
    if (fresh && (kept->second.Answer.Alive || settings.Offline)) {
      answers[address] = kept->second.Answer;
      ++report->Kept;
    } else if (settings.Offline) {
      ++report->NotChecked;
    } else {
      toFetch.push_back(address);
    }
  }
  const std::vector<FetchAnswer> fetched = FetchAddresses(toFetch, settings.Fetch);
  for (size_t i = 0; i < toFetch.size(); ++i) {
    answers[toFetch[i]] = fetched[i];
    cache[toFetch[i]] = {settings.Now, fetched[i]};
  }
  if (!toFetch.empty()) {
    const Status kept = WriteLinkCache(LinkCacheFile, cache, settings.Now);
    if (!kept.Ok())
      checker->Findings.push_back({LinkCacheFile, 0, 0, "cannot be written: " + kept.NameAndReason()});
  }
  for (const auto& [address, answer] : answers) {
    if (answer.Alive) continue;
    for (const Finding& place : checker->ExternalPlaces[address])
      checker->Findings.push_back(
          {place.File, place.Line, place.Column, place.Message + " is dead: " + answer.Why});
  }
}

void CheckOrphans(Checker* checker) {
  const std::string home =
      checker->Out.Top == "." ? "index.html" : checker->Out.Top + "/index.html";
  for (const auto& [name, facts] : checker->Pages) {
    // A page that sends its reader on keeps an old address: nothing need link to it.
    if (name == home || facts.Refresh || checker->Linked.count(name) != 0) continue;
    checker->Findings.push_back({name, 1, 1, "no other page links to this page"});
  }
}

}  // namespace

CheckReport CheckSite(const CheckSettings& settings) {
  Checker checker{settings, ListOutput(settings.OutDir), {}, {}, {}, {}, 0, {}, {}, {}};
  if (settings.External && !settings.SiteAddress.empty())
    checker.SiteAddress = FetchableAddress(settings.SiteAddress);
  for (const std::string& name : checker.Out.Files) {
    if (IsHtml(name)) CheckPage(&checker, name);
    if (name.ends_with(".css")) CheckStyleSheet(&checker, name);
  }
  CheckFragments(&checker);
  for (const auto& [folder, why] : checker.Out.Unreadable)
    checker.Findings.push_back(
        {folder, 0, 0, "cannot be read (" + why + "): its files are not checked"});
  CheckPagesWrittenTwice(&checker);
  if (settings.Orphans) CheckOrphans(&checker);
  CheckReport report;
  if (settings.External) CheckExternal(&checker, &report);

  std::stable_sort(checker.Findings.begin(), checker.Findings.end(),
                   [](const Finding& a, const Finding& b) {
                     return std::tie(a.File, a.Line, a.Column) < std::tie(b.File, b.Line, b.Column);
                   });
  for (const Finding& finding : checker.Findings) {
    std::string line = finding.File;
    if (finding.Line != 0) {
      line.append(":").append(std::to_string(finding.Line));
      line.append(":").append(std::to_string(finding.Column));
    }
    // One line each, whatever bytes the names hold.
    report.Errors.push_back(ShownName(line + ": error: " + finding.Message));
  }
  report.Pages = static_cast<int>(checker.Pages.size());
  report.Links = checker.Links;
  return report;
}

}  // namespace prsloom
