#include "site/site_import.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <set>
#include <string_view>

#include "formats/json_reader.h"
#include "formats/toml_reader.h"
#include "formats/yaml_reader.h"
#include "site/import_files.h"
#include "site/import_plan.h"
#include "site/starter_files.h"

namespace prsloom {
namespace {

constexpr const char* ReportFile = "import-report.txt";

struct ConfigFile {
  const char* Name;
  SourceKind Kind;
};

// In the order each tool prefers them.
constexpr ConfigFile ConfigFiles[] = {
    {"_config.yml", SourceKind::Jekyll}, {"_config.yaml", SourceKind::Jekyll}, {"hugo.toml", SourceKind::Hugo},
    {"hugo.yaml", SourceKind::Hugo},     {"hugo.json", SourceKind::Hugo},      {"config.toml", SourceKind::Hugo},
    {"config.yaml", SourceKind::Hugo},   {"config.json", SourceKind::Hugo},
};

bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// A site value as a line of a variable file can hold it: one line, HTML
// escaped, with no byte that prsloom would read as a reference.
std::string VarValue(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '^': out += "&#94;"; break;
      case '~': out += "&#126;"; break;
      case '\r': case '\n': out += ' '; break;
      case '\x1a': break;
      default: out += c;
    }
  }
  return out;
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    lines.emplace_back(text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  return lines;
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

std::string TrimCr(std::string line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// The site values in the starter's site.var, in its own line ends.
std::string SiteVar(std::string_view starter, const ImportPlan& plan) {
  const SourceSite& site = plan.Site;
  std::string url = site.SiteUrl + site.BasePath + "/";
  const std::pair<const char*, std::string> values[] = {
      {"name", site.Title},        {"site_name", site.Title},        {"tagline", site.Description},
      {"site_tagline", site.Description}, {"url", url},              {"site_url", url},
      {"author", site.Author},     {"site_author", site.Author}};
  std::vector<std::string> lines = SplitLines(starter);
  for (std::string& line : lines) {
    const bool cr = !line.empty() && line.back() == '\r';
    const std::string bare = TrimCr(line);
    for (const auto& value : values) {
      if (bare.rfind(std::string(value.first) + "=", 0) == 0) line = value.first + ("=" + VarValue(value.second));
    }
    if (bare.rfind("tags_link=", 0) == 0 && EndsWith(plan.Pattern, "/")) line = "tags_link=tags/";
    if (cr && (line.empty() || line.back() != '\r')) line += '\r';
  }
  return JoinLines(lines);
}

// The starter's prsloom-md.args with the source's pattern, taxonomies and --future.
std::string MarkdownArgs(std::string_view starter, const ImportPlan& plan, const std::vector<std::string>& taxonomies) {
  std::vector<std::string> lines = SplitLines(starter);
  std::set<std::string> have;
  for (size_t i = 0; i + 1 < lines.size(); ++i)
    if (TrimCr(lines[i]) == "--taxonomy") have.insert(TrimCr(lines[i + 1]));
  for (const std::string& taxonomy : taxonomies)
    if (have.count(taxonomy) == 0) lines.insert(lines.end(), {"--taxonomy", taxonomy});
  const std::string& paginate = plan.Site.Paginate;
  bool paged = false;
  for (size_t i = 0; i + 1 < lines.size() && !paginate.empty(); ++i) {
    if (TrimCr(lines[i]) == "--paginate") {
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
std::string AllMak(std::string_view starter, const std::vector<std::string>& pageVars, bool keepAbout) {
  std::vector<std::string> lines = SplitLines(starter);
  size_t about = lines.size();
  for (size_t i = 0; i < lines.size(); ++i)
    if (TrimCr(lines[i]) == "%pages/about.var") about = i;
  if (about == lines.size()) return std::string(starter);
  size_t start = about, end = about;
  if (start > 0 && TrimCr(lines[start - 1]) == "%defaults.var") --start;
  while (end < lines.size() && lines[end].rfind("~page.tpl>", 0) != 0) ++end;
  if (end == lines.size()) return std::string(starter);
  const std::vector<std::string> block(lines.begin() + static_cast<long>(start), lines.begin() + static_cast<long>(end) + 1);
  std::vector<std::string> made;
  if (keepAbout) made = block;
  for (const std::string& var : pageVars) {
    for (std::string line : block) {
      if (TrimCr(line) == "%pages/about.var") line = "%" + var + (line.back() == '\r' ? "\r" : "");
      made.push_back(line);
    }
  }
  lines.erase(lines.begin() + static_cast<long>(start), lines.begin() + static_cast<long>(end) + 1);
  lines.insert(lines.begin() + static_cast<long>(start), made.begin(), made.end());
  return JoinLines(lines);
}

// The pages that the starter's all.mak always makes: "~x.tpl>out/NAME" with no reference in NAME.
std::set<std::string> FixedOutputs(std::string_view allMak) {
  std::set<std::string> outputs;
  for (const std::string& raw : SplitLines(allMak)) {
    const std::string line = TrimCr(raw);
    const size_t arrow = line.find(">out/");
    if (line.empty() || line[0] != '~' || arrow == std::string::npos) continue;
    const std::string name = line.substr(arrow + 5);
    if (name.find('^') == std::string::npos) outputs.insert(name);
  }
  return outputs;
}

std::string VarNameOf(const std::string& markdown) {
  const size_t dot = markdown.rfind('.');
  return markdown.substr(0, dot) + ".var";
}

std::string AboutPage(const SourceSite& site) {
  std::string text = "---\ntitle: About\nlist: false\n---\n";
  text += site.Description.empty() ? std::string("This blog was moved here by prsloom-site import.\n")
                                   : site.Description + "\n";
  return text;
}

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

std::string Plural(size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

ImportResult ImportSite(const std::string& source, const std::string& folder) {
  ImportResult result;
  HeldFolder src;
  std::string why = OpenSourceFolder(source, &src);
  if (!why.empty()) {
    result.Problems.push_back(why);
    return result;
  }
  const ConfigFile* config = nullptr;
  for (const ConfigFile& candidate : ConfigFiles) {
    struct stat info;
    if (fstatat(src.Fd, candidate.Name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode)) {
      config = &candidate;
      break;
    }
  }
  if (config == nullptr) {
    result.Problems.push_back(source + " holds neither _config.yml (Jekyll) nor hugo.toml or config.toml (Hugo)");
    return result;
  }
  std::string bytes;
  why = ReadBeneath(src, config->Name, &bytes);
  DocNode tree;
  DocError error;
  const std::string configName = std::string(config->Name);
  if (why.empty()) {
    const bool read = EndsWith(configName, ".toml")   ? ReadToml(bytes, tree, error)
                      : EndsWith(configName, ".json") ? ReadJson(bytes, tree, error)
                                                      : ReadYaml(bytes, tree, error);
    if (!read)
      why = source + "/" + configName + ":" + std::to_string(error.Line) + ":" + std::to_string(error.Column) +
            ": " + error.Message;
  } else {
    why = source + "/" + why;
  }
  if (!why.empty()) {
    result.Problems.push_back(why);
    return result;
  }
  SourceSite site = config->Kind == SourceKind::Jekyll ? JekyllSite(tree) : HugoSite(tree);
  if (site.Title.empty()) {
    std::string name = source;
    while (name.size() > 1 && name.back() == '/') name.pop_back();
    site.Title = name.substr(name.rfind('/') + 1);
  }

  if (site.SiteUrl.empty()) {
    // The feed and the redirects need a full address; this one stands in until the real one is set.
    site.SiteUrl = "https://example.com";
    site.Notes.push_back("the site names no address (url or baseURL): set site_url in site.var");
  }
  HeldFolder blog;
  why = OpenNewFolder(folder, &blog);
  if (!why.empty()) {
    result.Problems.push_back(why);
    return result;
  }
  const std::vector<std::string> passOver =
      site.Kind == SourceKind::Jekyll
          ? std::vector<std::string>{"node_modules", "_site", "vendor"}
          : std::vector<std::string>{"node_modules", "public", "resources"};
  SourceListing listing = ListSource(src, source, passOver);
  result.Problems = listing.Unreadable;

  // A blog made here before (an import run inside its source) is no content.
  std::set<std::string> files(listing.Files.begin(), listing.Files.end()), blogs;
  for (const std::string& path : listing.Files) {
    const size_t slash = path.rfind('/');
    const std::string above = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    if (path.substr(above.size()) == "prsloom-md.args" && files.count(above + "all.mak") != 0) blogs.insert(above);
  }
  std::vector<std::string> content;
  for (const std::string& path : listing.Files) {
    bool inBlog = false;
    for (const std::string& made : blogs) inBlog = inBlog || path.rfind(made, 0) == 0;
    if (!inBlog) content.push_back(path);
  }
  std::string_view starterAll, starterSite, starterArgs;
  for (const StarterFile& file : StarterFiles(true)) {
    const std::string_view path = file.Path;
    if (path == "all.mak") starterAll = file.Bytes;
    if (path == "site.var") starterSite = file.Bytes;
    if (path == "prsloom-md.args") starterArgs = file.Bytes;
  }
  std::set<std::string> outputs = FixedOutputs(starterAll);
  outputs.insert("index.html");
  ImportPlan plan = PlanImport(site, content, src, outputs);
  for (const std::string& made : blogs)
    plan.LeftOut.push_back((made.empty() ? "./" : made) + ": a blog of prsloom's, passed over");
  for (const std::string& link : listing.Links)
    plan.LeftOut.push_back(link + ": a symbolic link or special file, not followed");
  for (const std::string& passed : listing.PassedOver)
    plan.LeftOut.push_back(passed + "/: what a build or a package tool made, passed over");
  for (const std::string& problem : plan.Problems) result.Problems.push_back(source + "/" + problem);

  // The documents, their tags rewritten and their keys added.
  std::vector<std::string>& lines = result.Lines;
  std::vector<std::string> tagLines, pageVars;
  std::vector<std::string> taxonomies = site.Taxonomies;
  int rewritten = 0, kept = 0, redirects = 0;
  size_t posts = 0, drafts = 0, pages = 0;
  bool aboutImported = false, anyCategory = false;
  std::string aboutAddress = "about.html";
  // One document at a time: read again, its tags rewritten and its keys added.
  TagContext& context = plan.Context;
  for (ImportDoc& doc : plan.Docs) {
    context.RootPrefix = RootPrefixOf(doc.NewAddress);
    std::string docBytes;
    FrontMatter front;
    why = ReadBeneath(src, doc.Source, &docBytes);
    if (why.empty()) why = ReadFrontMatter(docBytes, &front);
    if (!why.empty()) {
      result.Problems.push_back(source + "/" + doc.Source + ": changed while it was imported: " + why);
      continue;
    }
    const std::string_view body = std::string_view(docBytes).substr(front.BodyAt);
    const TagRewrite tags = site.Kind == SourceKind::Jekyll ? RewriteLiquid(body, front.BodyLine, context)
                                                            : RewriteShortcodes(body, front.BodyLine, context);
    rewritten += tags.Rewritten;
    for (const TagNote& note : tags.Notes) {
      kept += note.Kept ? 1 : 0;
      tagLines.push_back(source + "/" + doc.Source + ":" + std::to_string(note.Line) + ": " +
                         (note.Kept ? "kept " : "warning: ") + note.Tag + ": " + note.Why);
    }
    for (const AddedKey& key : doc.Keys) redirects += key.Key == "redirect_from" || key.Key == "aliases" ? 1 : 0;
    std::string text = AddKeys(std::string_view(docBytes).substr(0, front.BodyAt), front, doc.Keys);
    text += tags.Text;
    why = WriteBeneath(blog, doc.Target, text);
    if (!why.empty()) result.Problems.push_back(folder + "/" + why);
    if (doc.Kind != DocKind::Page) ++(doc.Draft ? drafts : posts);
    if (doc.Kind == DocKind::Page) {
      ++pages;
      if (doc.Target.find_first_of("^~\r\n") != std::string::npos) {
        result.Problems.push_back(source + "/" + doc.Source + ": its name holds ^, ~ or a line end, which " +
                                  "all.mak would read as its own: rename it, then add its lines to all.mak");
        continue;
      }
      pageVars.push_back(VarNameOf(doc.Target));
      // The source's own about page takes the place of the starter's.
      if (VarNameOf(doc.Target) == "pages/about.var" || FileOfAddress(doc.NewAddress) == "about.html") {
        aboutImported = true;
        aboutAddress = doc.NewAddress;
      }
    }
    if (!doc.Facts.Categories.empty() && doc.Kind != DocKind::Page) anyCategory = true;
  }
  if (site.Kind == SourceKind::Jekyll && anyCategory) taxonomies.push_back("categories");

  // The starter blog around them.
  for (const StarterFile& file : StarterFiles(true)) {
    const std::string path = file.Path;
    std::string text(file.Bytes);
    if (path.rfind("posts/", 0) == 0 || path.rfind("out/", 0) == 0) continue;
    if (path == "pages/about.md") {
      if (aboutImported) continue;
      text = AboutPage(site);
    } else if (path == "site.var") {
      text = SiteVar(starterSite, plan);
    } else if (path == "prsloom-md.args") {
      text = MarkdownArgs(starterArgs, plan, taxonomies);
    } else if (path == "all.mak") {
      text = AllMak(starterAll, pageVars, !aboutImported);
    } else if (EndsWith(path, ".tpl") && aboutAddress != "about.html") {
      for (size_t at = 0; (at = text.find("about.html", at)) != std::string::npos; at += aboutAddress.size())
        text.replace(at, 10, aboutAddress);
    }
    why = WriteBeneath(blog, path, text);
    if (!why.empty()) result.Problems.push_back(folder + "/" + why);
  }
  size_t copied = 0;
  why = WriteBeneath(blog, "README.md", Readme(site.Kind == SourceKind::Jekyll ? "Jekyll" : "Hugo"));
  if (!why.empty()) result.Problems.push_back(folder + "/" + why);
  for (const CopiedFile& copy : plan.Copies) {
    copied += copy.Unread ? 0 : 1;
    why = CopyBeneath(src, copy.Source, blog, copy.Target);
    if (!why.empty()) result.Problems.push_back(why);
  }
  for (const char* empty : {"static/.keep", "out/.keep"}) {
    why = WriteBeneath(blog, empty, "");
    if (!why.empty() && why.find("File exists") == std::string::npos) result.Problems.push_back(folder + "/" + why);
  }

  // The report.
  const char* kind = site.Kind == SourceKind::Jekyll ? "Jekyll" : "Hugo";
  lines.push_back(std::string("import: the ") + kind + " site " + source + " into " + folder);
  lines.push_back("site: \"" + site.Title + "\" by \"" + site.Author + "\" at " +
                  site.SiteUrl + site.BasePath + "/");
  std::string taxonomyList;
  for (const std::string& taxonomy : taxonomies) taxonomyList += (taxonomyList.empty() ? "" : ", ") + taxonomy;
  lines.push_back("addresses: --permalink " + plan.Pattern + "; taxonomies: " + taxonomyList);
  for (const std::string& note : plan.Notes) lines.push_back("note: " + note);
  for (const std::string& note : site.Notes) lines.push_back("note: " + note);
  for (const std::string& note : plan.DocNotes) lines.push_back("note: " + source + "/" + note);
  lines.push_back("tags: " + std::to_string(rewritten) + " rewritten, " + std::to_string(kept) +
                  " kept as code for you to see to");
  lines.insert(lines.end(), tagLines.begin(), tagLines.end());
  for (const std::string& left : plan.LeftOut) lines.push_back("left out: " + source + "/" + left);
  lines.push_back("imported: " + Plural(posts, "post", "posts") + ", " + Plural(drafts, "draft", "drafts") + ", " +
                  Plural(pages, "page", "pages") + ", " + Plural(copied, "static file", "static files") +
                  ", " + Plural(static_cast<size_t>(redirects), "redirect", "redirects") + " from old addresses");
  why = WriteBeneath(blog, ReportFile, JoinLines(lines));
  if (!why.empty()) result.Problems.push_back(folder + "/" + why);
  result.Ok = result.Problems.empty();
  return result;
}

}  // namespace prsloom
