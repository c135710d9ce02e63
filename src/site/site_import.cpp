/*
 * Makes a prsloom blog out of a Jekyll or Hugo source folder. The config file found first decides
 * the kind, its values become a SourceSite, and PlanImport turns that and the listing of the
 * source into a plan of documents, copies and notes. ImportSite then carries the plan out:
 * documents first, because they decide what the starter's scripts, options and about page must
 * become, then the starter files, the copied files and the report. A problem met up to the opening
 * of the new folder ends the import with no Lines; a later one is added to Problems while the work
 * goes on, so a blog can be left behind although Ok is false.
 */
#include "site/site_import.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <set>
#include <string_view>

#include "formats/json_reader.h"
#include "formats/toml_reader.h"
#include "formats/yaml_reader.h"
#include "site/import_files.h"
#include "site/import_plan.h"
#include "site/import_starter.h"
#include "site/starter_files.h"

namespace prsloom {
namespace {

// A path relative to the new blog's folder. The report holds the Lines of the result but not its
// Problems, which reach the caller only.
constexpr const char* ReportFile = "import-report.txt";

// Pairs a config file's name with the kind of site it stands for. The order of the table matters,
// since ImportSite stops at the first name it finds.
struct ConfigFile {
  const char* Name;
  SourceKind Kind;
};

// In the order each tool prefers them.
constexpr ConfigFile ConfigFiles[] = {
    {"_config.yml", SourceKind::Jekyll}, {"_config.yaml", SourceKind::Jekyll},
    {"hugo.toml", SourceKind::Hugo},     {"hugo.yaml", SourceKind::Hugo},
    {"hugo.json", SourceKind::Hugo},     {"config.toml", SourceKind::Hugo},
    {"config.yaml", SourceKind::Hugo},   {"config.json", SourceKind::Hugo},
};

// The singular is for a count of exactly 1, so 0 gives "0 posts" and 1 gives "1 post".
std::string Plural(size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The slug that prsloom-md gives the page of `target`: its own "slug:", else
// its file name without the ending, a bundle's "index" named by its folder.
std::string PageSlugOf(const std::string& target, const std::string& slugKey) {
  if (!slugKey.empty()) return slugKey;
  const size_t slash = target.rfind('/');
  std::string stem = target.substr(slash == std::string::npos ? 0 : slash + 1);
  // Cuts at the last dot only: "v1.2.md" becomes "v1.2". A name without a dot stays whole, since
  // rfind then gives npos and substr takes everything.
  stem = stem.substr(0, stem.rfind('.'));
  if (stem == "index" && slash != std::string::npos) {
    // The search starts before the last slash, to find where the folder's own name begins.
    // "posts/bees/index.md" has slashes at 5 and 10, so the name runs from 6 for 4 characters:
    // "bees". In "about/index.md" there is no earlier slash and the name starts at 0: "about". An
    // "index.md" with no folder keeps the stem "index".
    const size_t up = target.rfind('/', slash - 1);
    stem = target.substr(up == std::string::npos ? 0 : up + 1,
                         slash - (up == std::string::npos ? 0 : up + 1));
  }
  return stem;
}

// Why the blog's folder cannot be taken, in the words of the import.
std::string NotTaken(const Status& failure) {
  // The action "take" marks a folder that was refused for what it is; any other action is a failed
  // call, which Told puts into words. Of the refusals, those that are neither ENOTDIR nor ELOOP
  // are told as a folder that is not empty.
  if (failure.Action != "take") return Told(failure);
  if (failure.Error == ENOTDIR) return failure.Name + " is a file, not a folder";
  return failure.Name + (failure.Error == ELOOP ? " is a symbolic link" : " is not empty") +
         ": the blog needs a new or empty folder";
}

}  // namespace

ImportResult ImportSite(const std::string& source, const std::string& folder) {
  ImportResult result;
  Result<HeldFolder> opened = OpenSourceFolder(source);
  if (!opened.Ok()) {
    result.Problems.push_back(Told(opened.Failure));
    return result;
  }
  const HeldFolder& src = opened.Value;
  const ConfigFile* config = nullptr;
  for (const ConfigFile& candidate : ConfigFiles) {
    struct stat info;
    // AT_SYMLINK_NOFOLLOW looks at the entry itself, so a config file that is a symbolic link is
    // passed over, as is a folder of that name. With both _config.yml and hugo.toml present the
    // site counts as Jekyll, by the order of the table.
    if (fstatat(src.Fd, candidate.Name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode)) {
      config = &candidate;
      break;
    }
  }
  if (config == nullptr) {
    result.Problems.push_back(
        source + " holds neither _config.yml (Jekyll) nor hugo.toml or config.toml (Hugo)");
    return result;
  }
  const Result<std::string> bytes = ReadBeneath(src, config->Name);
  DocNode tree;
  DocError error;
  const std::string configName = std::string(config->Name);
  // Empty as long as nothing failed. A failed read and a failed parse both end in the one test
  // below, and the loop over the documents uses the variable again.
  std::string why;
  if (bytes.Ok()) {
    // The ending picks the reader; the names left over, .yml and .yaml, fall through to YAML.
    const bool read = configName.ends_with(".toml")   ? ReadToml(bytes.Value, tree, error)
                      : configName.ends_with(".json") ? ReadJson(bytes.Value, tree, error)
                                                      : ReadYaml(bytes.Value, tree, error);
    if (!read)
      why = source + "/" + configName + ":" + std::to_string(error.Line) + ":" +
            std::to_string(error.Column) + ": " + error.Message;
  } else {
    why = source + "/" + Told(bytes.Failure);
  }
  if (!why.empty()) {
    result.Problems.push_back(why);
    return result;
  }
  SourceSite site = config->Kind == SourceKind::Jekyll ? JekyllSite(tree) : HugoSite(tree);
  if (site.Title.empty()) {
    // Without a title the site is called after its folder: "sites/bees/" loses its last slash and
    // gives "bees". A source without any slash is taken whole, because npos + 1 is 0. The loop
    // keeps one character, so "/" is not emptied, though its title stays empty.
    std::string name = source;
    while (name.size() > 1 && name.back() == '/') name.pop_back();
    site.Title = name.substr(name.rfind('/') + 1);
  }

  if (site.SiteUrl.empty()) {
    // The feed and the redirects need a full address; this one stands in until the real one is set.
    site.SiteUrl = "https://example.com";
    site.Notes.push_back("the site names no address (url or baseURL): set site_url in site.var");
  }
  // Opened only after the config has been read, so that a source refused above leaves the target
  // folder untouched.
  Result<HeldFolder> newFolder = OpenNewFolder(folder);
  if (!newFolder.Ok()) {
    result.Problems.push_back(NotTaken(newFolder.Failure));
    return result;
  }
  const HeldFolder& blog = newFolder.Value;
  // Folder names that hold the output of a build or a package tool, which differ by kind. Those
  // that ListSource passed over come back in its listing and are reported as left out.
  const std::vector<std::string> passOver =
      site.Kind == SourceKind::Jekyll
          ? std::vector<std::string>{"node_modules", "_site", "vendor"}
          : std::vector<std::string>{"node_modules", "public", "resources"};
  SourceListing listing = ListSource(src, source, passOver);
  // Assigning loses nothing: each earlier problem has already returned. From here on problems are
  // appended.
  result.Problems = listing.Unreadable;

  // A blog made here before (an import run inside its source) is no content.
  std::set<std::string> files(listing.Files.begin(), listing.Files.end()), blogs;
  for (const std::string& path : listing.Files) {
    const size_t slash = path.rfind('/');
    const std::string above =
        slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    // A folder counts as an earlier blog when prsloom-md.args and all.mak lie side by side in it.
    // `above` keeps its last slash, so "old/" covers "old/posts/a.md" but not "older/a.md". For
    // files at the top of the source it is empty, which is a prefix of each path: the whole source
    // is then passed over and reported as "./".
    if (path.substr(above.size()) == "prsloom-md.args" && files.count(above + "all.mak") != 0)
      blogs.insert(above);
  }
  std::vector<std::string> content;
  for (const std::string& path : listing.Files) {
    bool inBlog = false;
    for (const std::string& made : blogs) inBlog = inBlog || path.rfind(made, 0) == 0;
    if (!inBlog) content.push_back(path);
  }
  // Views into the bytes of the starter files, not copies. They are read again in the second loop
  // over the starter, so those bytes must outlive the first.
  std::string_view starterSite, starterArgs;
  std::set<std::string> outputs;
  for (const StarterFile& file : StarterFiles(true)) {
    const std::string_view path = file.Path;
    if (path == "site.var") starterSite = file.Bytes;
    if (path == "prsloom-md.args") starterArgs = file.Bytes;
    // Collects the files that the starter's own scripts write, so that PlanImport knows of them
    // when it is given the imported documents. A name written by two scripts is held once.
    if (path.ends_with(".mak")) outputs.merge(FixedOutputs(file.Bytes));
  }
  outputs.insert("index.html");
  ImportPlan plan = PlanImport(site, content, src, outputs);
  for (const std::string& made : blogs)
    plan.LeftOut.push_back((made.empty() ? "./" : made) + ": a blog of prsloom's, passed over");
  for (const std::string& link : listing.Links)
    plan.LeftOut.push_back(link + ": a symbolic link or special file, not followed");
  for (const std::string& passed : listing.PassedOver)
    plan.LeftOut.push_back(passed + "/: what a build or a package tool made, passed over");
  // Problems of the plan do not stop the import; they only keep Ok from becoming true at the end.
  for (const std::string& problem : plan.Problems)
    result.Problems.push_back(source + "/" + problem);

  // The documents, their tags rewritten and their keys added.
  std::vector<std::string>& lines = result.Lines;
  std::vector<std::string> tagLines, pageVars;
  // A copy, because "categories" may be added to it below.
  std::vector<std::string> taxonomies = site.Taxonomies;
  int rewritten = 0, kept = 0, redirects = 0;
  size_t posts = 0, drafts = 0, pages = 0;
  bool aboutImported = false, anyCategory = false;
  // The address the starter's templates link to. It changes when the source brings its own about
  // page, or when the address pattern ends in a slash.
  std::string aboutAddress = "about.html";
  // One document at a time: read again, its tags rewritten and its keys added.
  TagContext& context = plan.Context;
  for (ImportDoc& doc : plan.Docs) {
    // The context is shared by the documents, while the prefix depends on how deep the address of
    // this one lies, so it must be set before the tags are rewritten.
    context.RootPrefix = RootPrefixOf(doc.NewAddress);
    const Result<std::string> read = ReadBeneath(src, doc.Source);
    const std::string& docBytes = read.Value;
    const Result<FrontMatter> found =
        read.Ok() ? ReadFrontMatter(docBytes) : Result<FrontMatter>(read.Failure);
    const FrontMatter& front = found.Value;
    why = !read.Ok() ? Told(read.Failure) : found.Failure.Reason;
    // The plan was made from an earlier reading, so a document that cannot be read or parsed now
    // is skipped. It enters none of the counts below.
    if (!why.empty()) {
      result.Problems.push_back(source + "/" + doc.Source +
                                ": changed while it was imported: " + why);
      continue;
    }
    // A view into docBytes, which has to stay alive until the tags are rewritten. BodyLine goes
    // along so that a note can name the line in the source file, not the line within the body.
    const std::string_view body = std::string_view(docBytes).substr(front.BodyAt);
    const TagRewrite tags = site.Kind == SourceKind::Jekyll
                                ? RewriteLiquid(body, front.BodyLine, context)
                                : RewriteShortcodes(body, front.BodyLine, context);
    rewritten += tags.Rewritten;
    for (const TagNote& note : tags.Notes) {
      // Only tags left in the text count as kept; the other notes become warnings.
      kept += note.Kept ? 1 : 0;
      tagLines.push_back(source + "/" + doc.Source + ":" + std::to_string(note.Line) + ": " +
                         (note.Kept ? "kept " : "warning: ") + note.Tag + ": " + note.Why);
    }
    // Only the front matter, the bytes before BodyAt, goes through AddKeys. The rewritten body is
    // joined on further down, after the check of the keys.
    std::string text = AddKeys(std::string_view(docBytes).substr(0, front.BodyAt), front, doc.Keys);
    // Front matter of an unusual shape (a flow map, keys all indented) may
    // not take a key at its top: then the keys go into the report instead.
    const Result<FrontMatter> readAgain = ReadFrontMatter(text);
    const FrontMatter& again = readAgain.Value;
    bool taken = readAgain.Ok();
    // Adding a key is not trusted blindly: each one must be found again at the top level of the
    // parsed result. One missing key rejects the new front matter as a whole.
    for (const AddedKey& key : doc.Keys) taken = taken && Member(again.Values, key.Key) != nullptr;
    if (!taken) {
      std::string names;
      for (const AddedKey& key : doc.Keys) names += (names.empty() ? "" : ", ") + key.Key;
      result.Problems.push_back(source + "/" + doc.Source +
                                ": its front matter takes no new key at its top: add " + names +
                                " to it by hand");
      // Falls back to the front matter as the source had it. The document is still written, with
      // its tags rewritten, but the problem above makes the import count as incomplete.
      text = std::string(std::string_view(docBytes).substr(0, front.BodyAt));
    }
    // Counts keys, not addresses: an `aliases` key that lists three old addresses adds one.
    // Nothing is added when the keys were not taken.
    for (const AddedKey& key : doc.Keys)
      redirects += taken && (key.Key == "redirect_from" || key.Key == "aliases") ? 1 : 0;
    text += tags.Text;
    if (const Status wrote = WriteBeneath(blog, doc.Target, text); !wrote.Ok())
      result.Problems.push_back(folder + "/" + Told(wrote));
    if (doc.Kind != DocKind::Page) ++(doc.Draft ? drafts : posts);
    if (doc.Kind == DocKind::Page) {
      ++pages;
      // The page itself is already written and counted here; what it misses is its entry in
      // pageVars and so its lines in all.mak. It is not considered as the about page either.
      if (doc.Target.find_first_of("^~\r\n") != std::string::npos) {
        result.Problems.push_back(
            source + "/" + doc.Source + ": its name holds ^, ~ or a line end, which " +
            "all.mak would read as its own: rename it, then add its lines to all.mak");
        continue;
      }
      pageVars.push_back(VarNameOf(doc.Target));
      // The source's own about page takes the place of the starter's, also
      // where it would only share its slug (about/index.md).
      if (VarNameOf(doc.Target) == "pages/about.var" ||
          FileOfAddress(doc.NewAddress) == "about.html" ||
          PageSlugOf(doc.Target, doc.Facts.SlugKey) == "about") {
        aboutImported = true;
        aboutAddress = doc.NewAddress;
      }
    }
    if (!doc.Facts.Categories.empty() && doc.Kind != DocKind::Page) anyCategory = true;
  }
  // Must come before the starter loop, where MarkdownArgs writes the taxonomies into the options
  // file. One post or draft with a category is enough; pages do not count.
  if (site.Kind == SourceKind::Jekyll && anyCategory) taxonomies.push_back("categories");
  // The starter's about page follows the blog's addresses, as its links must.
  if (!aboutImported && !plan.Pattern.empty() && plan.Pattern.back() == '/')
    aboutAddress = "about/";

  // The starter blog around them.
  for (const StarterFile& file : StarterFiles(true)) {
    const std::string path = file.Path;
    std::string text(file.Bytes);
    // The starter's sample posts and built output have no place among the imported content.
    if (path.rfind("posts/", 0) == 0 || path.rfind("out/", 0) == 0) continue;
    if (path == "pages/about.md") {
      if (aboutImported) continue;
      text = AboutPage(site);
    } else if (path == "site.var") {
      text = SiteVar(starterSite, plan);
    } else if (path == "prsloom-md.args") {
      text = MarkdownArgs(starterArgs, plan, taxonomies);
    } else if (path.ends_with(".mak")) {
      // The scripts that make the about page and the feed.
      text = AllMak(text, pageVars, !aboutImported);
      // Hugo's feed is index.xml; the blog's is feed.xml.
      if (site.Kind == SourceKind::Hugo) text = AddFeedCopy(text, "index.xml");
    } else if (path.ends_with(".tpl") && aboutAddress != "about.html") {
      // Steps over the new address after each replacement. Were the search to start at the same
      // place again, an address such as "pages/about.html", which contains the old one, would be
      // found and replaced without end. The 10 is the length of "about.html".
      for (size_t at = 0; (at = text.find("about.html", at)) != std::string::npos;
           at += aboutAddress.size())
        text.replace(at, 10, aboutAddress);
    }
    if (const Status wrote = WriteBeneath(blog, path, text); !wrote.Ok())
      result.Problems.push_back(folder + "/" + Told(wrote));
  }
  size_t copied = 0;
  if (const Status wrote = WriteBeneath(blog, "README.md",
                                       Readme(site.Kind == SourceKind::Jekyll ? "Jekyll" : "Hugo"));
      !wrote.Ok())
    result.Problems.push_back(folder + "/" + Told(wrote));
  size_t data = 0;
  std::vector<std::string> dataLines;
  for (const CopiedFile& copy : plan.Copies) {
    // A file marked Unread is still copied but not counted as a static file; a data file has its
    // own count.
    copied += copy.Unread || copy.Data ? 0 : 1;
    if (copy.Data) {
      ++data;
      // The list that a build makes lies beside the copy: "data/bees.csv" gives "data/bees.lst".
      const std::string stem = copy.Target.substr(0, copy.Target.rfind('.'));
      dataLines.push_back("data: " + source + "/" + copy.Source + " as " + copy.Target +
                          ", made into " + stem + ".lst at each build");
    }
    if (const Status done = CopyBeneath(src, copy.Source, blog, copy.Target); !done.Ok())
      result.Problems.push_back(Told(done));
  }
  // Hidden files of the source stay out, so these two are the import's own.
  for (const char* empty : {"static/.keep", "out/.keep"}) {
    if (const Status wrote = WriteBeneath(blog, empty, ""); !wrote.Ok())
      result.Problems.push_back(folder + "/" + Told(wrote));
  }

  // The report.
  const char* kind = site.Kind == SourceKind::Jekyll ? "Jekyll" : "Hugo";
  // The lines go from the site as a whole to single files: addresses and notes, then tags, data
  // files and what was left out, with the totals last.
  lines.push_back(std::string("import: the ") + kind + " site " + source + " into " + folder);
  lines.push_back("site: \"" + site.Title + "\" by \"" + site.Author + "\" at " + site.SiteUrl +
                  site.BasePath + "/");
  std::string taxonomyList;
  for (const std::string& taxonomy : taxonomies)
    taxonomyList += (taxonomyList.empty() ? "" : ", ") + taxonomy;
  lines.push_back("addresses: --permalink " + plan.Pattern + "; taxonomies: " + taxonomyList);
  for (const std::string& note : plan.Notes) lines.push_back("note: " + note);
  for (const std::string& note : site.Notes) lines.push_back("note: " + note);
  for (const std::string& note : plan.DocNotes) lines.push_back("note: " + source + "/" + note);
  lines.push_back("tags: " + std::to_string(rewritten) + " rewritten, " + std::to_string(kept) +
                  " kept as code for you to see to");
  lines.insert(lines.end(), tagLines.begin(), tagLines.end());
  lines.insert(lines.end(), dataLines.begin(), dataLines.end());
  for (const std::string& left : plan.LeftOut) lines.push_back("left out: " + source + "/" + left);
  // Counts of zero are shown too, except for data files, which are mentioned only when there are
  // some.
  lines.push_back("imported: " + Plural(posts, "post", "posts") + ", " +
                  Plural(drafts, "draft", "drafts") + ", " + Plural(pages, "page", "pages") + ", " +
                  Plural(copied, "static file", "static files") + ", " +
                  (data == 0 ? std::string() : Plural(data, "data file", "data files") + ", ") +
                  Plural(static_cast<size_t>(redirects), "redirect", "redirects") +
                  " from old addresses");
  // Written after the other files, when the lines are complete. If this fails the caller still has
  // them in the result.
  if (const Status wrote = WriteBeneath(blog, ReportFile, JoinLines(lines)); !wrote.Ok())
    result.Problems.push_back(folder + "/" + Told(wrote));
  // A single problem anywhere is enough for false, even though the blog has been written around
  // it.
  result.Ok = result.Problems.empty();
  return result;
}

}  // namespace prsloom
