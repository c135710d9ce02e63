/*
 * Turns the text of the starter blog's files into the text an import needs: strings go in and
 * strings come out, and no file is read or written here. The functions that edit share one path:
 * SplitLines cuts at LF and leaves a CR on its line, TrimCr gives a copy without it for comparing,
 * and JoinLines puts the LFs back. No state is kept between calls. AllMak and AddFeedCopy each
 * take a script and return one, so the result of one can be given to the other.
 */
#include "site/import_starter.h"

#include "base/html_escape.h"
#include "base/var_value.h"

namespace prsloom {
namespace {

// A site value as a line of a variable file can hold it: on one line, HTML
// escaped, with no byte that prsloom would read as syntax.
std::string VarValue(std::string_view text) {
  std::string line;
  for (const char c : text) {
    if (c == '\r' || c == '\n') {
      // A CR LF pair becomes two spaces, since each byte is replaced on its own.
      line += ' ';
    } else if (c != '\x1a') {  // a Ctrl-Z would end the file
      line += c;
    }
  }
  // Escaping comes first, so that ProtectValue sees the text in the form that is written.
  return ProtectValue(EscapeHtml(line));
}

// A final LF starts no further line: "a\n\nb\n" gives "a", "" and "b", and empty text gives no
// lines.
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    lines.emplace_back(
        text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  return lines;
}

std::string TrimCr(std::string line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace

// The last line gets an LF as well, so a text that came without a final one goes back one byte
// longer.
std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// The site values in the starter's site.var, in its own line ends.
std::string SiteVar(std::string_view starter, const ImportPlan& plan) {
  const SourceSite& site = plan.Site;
  std::string url = site.SiteUrl + site.BasePath + "/";
  const std::pair<const char*, std::string> values[] = {{"name", site.Title},
                                                        {"site_name", site.Title},
                                                        {"tagline", site.Description},
                                                        {"site_tagline", site.Description},
                                                        {"url", url},
                                                        {"site_url", url},
                                                        {"author", site.Author},
                                                        {"site_author", site.Author}};
  std::vector<std::string> lines = SplitLines(starter);
  for (std::string& line : lines) {
    const bool cr = !line.empty() && line.back() == '\r';
    // Keys are looked for in this copy, taken before the line changes, so a value just written is
    // not itself matched as a key.
    const std::string bare = TrimCr(line);
    for (const auto& value : values) {
      // The key must start the line and be followed by "=", so "name" leaves "site_name=" alone. A
      // key that the starter lacks is not added.
      if (bare.rfind(std::string(value.first) + "=", 0) == 0)
        line = value.first + ("=" + VarValue(value.second));
    }
    if (bare.rfind("tags_link=", 0) == 0 && plan.Pattern.ends_with("/")) line = "tags_link=tags/";
    // A replaced line has lost its CR and gets it back here; an untouched one still has it and
    // must not get a second.
    if (cr && (line.empty() || line.back() != '\r')) line += '\r';
  }
  return JoinLines(lines);
}

// The starter's prsloom-md.args with the source's pattern, taxonomies and --future.
std::string MarkdownArgs(std::string_view starter, const ImportPlan& plan,
                         const std::vector<std::string>& taxonomies) {
  std::vector<std::string> lines = SplitLines(starter);
  std::set<std::string> have;
  // An option and its value stand on two lines. Testing i + 1 keeps an option on the last line
  // from reading past the end, and also holds for no lines at all.
  for (size_t i = 0; i + 1 < lines.size(); ++i)
    if (TrimCr(lines[i]) == "--taxonomy") have.insert(TrimCr(lines[i + 1]));
  for (const std::string& taxonomy : taxonomies)
    if (have.count(taxonomy) == 0) lines.insert(lines.end(), {"--taxonomy", taxonomy});
  const std::string& paginate = plan.Site.Paginate;
  bool paged = false;
  for (size_t i = 0; i + 1 < lines.size() && !paginate.empty(); ++i) {
    if (TrimCr(lines[i]) == "--paginate") {
      // The starter's own pager size is overwritten in place; the option is appended below only
      // when no such pair was found. An empty size leaves the starter's as it is.
      lines[i + 1] = paginate;
      paged = true;
    }
  }
  if (!paginate.empty() && !paged) lines.insert(lines.end(), {"--paginate", paginate});
  lines.insert(lines.end(), {"--permalink", plan.Pattern});
  if (plan.Site.Future) lines.push_back("--future");
  return JoinLines(lines);
}

// The starter's all.mak with the block that makes the about page made once
// for each page (the block of "%pages/about.var", through its "~page.tpl>").
std::string AllMak(std::string_view starter, const std::vector<std::string>& pageVars,
                   bool keepAbout) {
  std::vector<std::string> lines = SplitLines(starter);
  size_t about = lines.size();
  // The search runs on after a match, so the last such line counts; lines.size() stands for none.
  for (size_t i = 0; i < lines.size(); ++i)
    if (TrimCr(lines[i]) == "%pages/about.var") about = i;
  // The text goes back byte for byte here, without passing through JoinLines.
  if (about == lines.size()) return std::string(starter);
  size_t start = about, end = about;
  // The defaults line directly above belongs to the block, so each copy of the block loads it
  // again before its own page.
  if (start > 0 && TrimCr(lines[start - 1]) == "%defaults.var") --start;
  while (end < lines.size() && lines[end].rfind("~page.tpl>", 0) != 0) ++end;
  if (end == lines.size()) return std::string(starter);
  // Copied before the erase below, because every page's block is made from it.
  const std::vector<std::string> block(lines.begin() + static_cast<long>(start),
                                       lines.begin() + static_cast<long>(end) + 1);
  std::vector<std::string> made;
  if (keepAbout) made = block;
  for (const std::string& var : pageVars) {
    for (std::string line : block) {
      // Only this line differs between the copies. It cannot be empty here, so back() is allowed.
      if (TrimCr(line) == "%pages/about.var") line = "%" + var + (line.back() == '\r' ? "\r" : "");
      made.push_back(line);
    }
  }
  // The block goes even when nothing replaces it: with no pages and keepAbout false, the script
  // just loses it.
  lines.erase(lines.begin() + static_cast<long>(start), lines.begin() + static_cast<long>(end) + 1);
  lines.insert(lines.begin() + static_cast<long>(start), made.begin(), made.end());
  return JoinLines(lines);
}

std::string AddFeedCopy(std::string_view allMak, const std::string& name) {
  std::vector<std::string> lines = SplitLines(allMak);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (TrimCr(lines[i]) != "~feed.tpl>out/feed.xml") continue;
    const std::string eol = lines[i].back() == '\r' ? "\r" : "";
    lines.insert(lines.begin() + static_cast<long>(i) + 1,
                 {"; The feed at its old address too." + eol, "~feed.tpl>out/" + name + eol});
    // Stopping at the first match also keeps the inserted line from being matched in turn, which
    // would never end if `name` were "feed.xml".
    break;
  }
  return JoinLines(lines);
}

// The pages that the starter's all.mak always makes: "~x.tpl>out/NAME" with no reference in NAME.
std::set<std::string> FixedOutputs(std::string_view allMak) {
  std::set<std::string> outputs;
  for (const std::string& raw : SplitLines(allMak)) {
    const std::string line = TrimCr(raw);
    const size_t arrow = line.find(">out/");
    if (line.empty() || line[0] != '~' || arrow == std::string::npos) continue;
    // Skips the five characters of ">out/": "~feed.tpl>out/feed.xml" gives "feed.xml".
    const std::string name = line.substr(arrow + 5);
    // A "^" marks a reference, so that name depends on a value and is not fixed.
    if (name.find('^') == std::string::npos) outputs.insert(name);
  }
  return outputs;
}

// Only the last extension is replaced: "pages/a.b.md" gives "pages/a.b.var". The name must have
// one, or a dot in a folder's name would be taken for it.
std::string VarNameOf(const std::string& markdown) {
  const size_t dot = markdown.rfind('.');
  return markdown.substr(0, dot) + ".var";
}

// The description goes below the closing "---", as body text, so it needs no quoting as a front
// matter value.
std::string AboutPage(const SourceSite& site) {
  std::string text = "---\ntitle: About\nlist: false\n---\n";
  text += site.Description.empty()
              ? std::string("This blog was moved here by prsloom-site import.\n")
              : site.Description + "\n";
  return text;
}

// `kind` must not be null, as it is appended to a string. The commands are indented by four spaces
// to show as a code block in Markdown.
std::string Readme(const char* kind) {
  return std::string("# A blog moved here from ") + kind +
         "\n"
         "\n"
         "    prsloom-site build --clean   # the pages, and static/ copied, into out/\n"
         "    prsloom-site check           # broken links and anchors in out/\n"
         "    prsloom-site serve           # a preview that reloads after every edit\n"
         "\n"
         "`prsloom-site import` made it from the starter blog. The posts are in `posts/`,\n"
         "the pages in `pages/` and the files copied unchanged in `static/`;\n"
         "`import-report.txt` says what came over, which template tags are left for\n"
         "you to see to, and what did not come over, and why.\n";
}

}  // namespace prsloom
