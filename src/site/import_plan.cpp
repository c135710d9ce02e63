/*
 * Sorts each file of the source site into a document to convert, a file to copy or a file left out
 * with a reason, and works out the addresses and added keys of the documents. PlanImport settles
 * the address pattern first, then gives each path to SortJekyllFile or SortHugoFile. A document
 * passes through ReadDoc and then Settle, which places it by PlacePage or PlacePost. Static files
 * wait in the Sorter until the documents are placed, because their own places depend on the
 * addresses given out. Nothing is written here: the result is the ImportPlan.
 */
#include "site/import_plan.h"

#include <map>

#include "site_watch/data_step.h"

namespace prsloom {
namespace {

// Without a "/" the npos + 1 is 0, and the whole path is returned.
std::string BaseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Only the last ending is cut: "a/b.tar.gz" gives "b.tar". A name whose only dot comes first, such
// as ".hidden", is kept whole.
std::string StemOf(const std::string& name) {
  const std::string base = BaseName(name);
  const size_t dot = base.rfind('.');
  return dot == std::string::npos || dot == 0 ? base : base.substr(0, dot);
}

std::string Join(const std::string& folder, const std::string& name) {
  return folder.empty() ? name : folder + "/" + name;
}

// Empty text is not digits.
bool Digits(std::string_view text) {
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return !text.empty();
}

// "2025-01-29..." into its year, month and day; false for anything else.
bool DateOf(std::string_view text, PostFacts* facts) {
  // The first ten characters decide, so a time after the date does no harm. `facts` is touched
  // only on success, which lets ReadDoc try one key after another.
  if (text.size() < 10 || !Digits(text.substr(0, 4)) || text[4] != '-' ||
      !Digits(text.substr(5, 2)) || text[7] != '-' || !Digits(text.substr(8, 2)))
    return false;
  facts->Year = std::string(text.substr(0, 4));
  facts->Month = std::string(text.substr(5, 2));
  facts->Day = std::string(text.substr(8, 2));
  return true;
}

bool HasKey(const FrontMatter& front, std::string_view key) {
  return Member(front.Values, key) != nullptr;
}

AddedKey Text(std::string key, std::string text) {
  AddedKey added;
  added.Key = std::move(key);
  added.Text = std::move(text);
  return added;
}

AddedKey Bare(std::string key, std::string word) {
  AddedKey added = Text(std::move(key), std::move(word));
  added.Bare = true;
  return added;
}

// The old address as the blog's redirect takes it: a last part without a "."
// is the file that the source wrote, NAME.html.
std::string AliasOf(const std::string& address) {
  // The empty address is the root and gives "/"; testing for it first also keeps back() off an
  // empty string.
  if (address.empty() || address.back() == '/') return "/" + address;
  return "/" + FileOfAddress(address);
}

bool UsesDate(std::string_view pattern) {
  return pattern.find(":year") != std::string_view::npos ||
         pattern.find(":month") != std::string_view::npos ||
         pattern.find(":day") != std::string_view::npos;
}

// The working state of one PlanImport call. PlanImport fills it by position, so a field added or
// moved here must be added or moved there too. Source is a reference, so the caller's folder must
// outlive the Sorter.
struct Sorter {
  ImportPlan* Plan;
  const HeldFolder& Source;
  std::set<std::string> Made;     // the files of the blog: its own, and each document's
  std::set<std::string> Bundles;  // Hugo: the folders of leaf bundles (their index.md)
  std::vector<std::string> Statics;
  std::map<std::string, int> BaseNames;  // Hugo: how many content files have each base name
  std::map<std::string, std::string> BundlePlaces;  // Hugo: a bundle's folder -> its page's folder
  std::map<std::string, std::string> DocFiles;      // a document's file in the blog -> its source
};

void PlacePage(const SourceSite& site, ImportDoc* doc);
void PlacePost(ImportPlan* plan, ImportDoc* doc);

// Returns void, so that the sorting functions can write "return Leave(...)" to note the reason and
// stop in one step.
void Leave(Sorter* sorter, const std::string& path, const std::string& why) {
  sorter->Plan->LeftOut.push_back(path + ": " + why);
}

// Reads the document `path` into `*doc`; false, with the problem noted, when
// it cannot be read.
bool ReadDoc(Sorter* sorter, const std::string& path, DocKind kind, const std::string& target,
             ImportDoc* doc) {
  doc->Kind = kind;
  doc->Source = path;
  doc->Target = target;
  Result<std::string> read = ReadBeneath(sorter->Source, path);
  if (!read.Ok()) {
    // A file that cannot be read has nothing to copy, so it is only reported.
    sorter->Plan->Problems.push_back(Told(read.Failure));
    return false;
  }
  doc->Bytes = std::move(read.Value);
  Result<FrontMatter> front = ReadFrontMatter(doc->Bytes);
  if (!front.Ok()) {
    // Copied as it is, so that nothing is lost; the report says what to mend.
    sorter->Plan->Problems.push_back(path + ":" + front.Failure.Reason + "; copied as it is");
    sorter->Plan->Copies.push_back({path, target, true});
    return false;
  }
  doc->Front = std::move(front.Value);
  const DocNode& values = doc->Front.Values;
  doc->Facts.Title = MemberText(values, "title");
  doc->Facts.SlugKey = MemberText(values, "slug");
  // "date" is tried first; "publishDate" counts only when "date" is missing or does not start with
  // a date.
  for (const char* key : {"date", "publishDate"})
    if (DateOf(MemberText(values, key), &doc->Facts)) break;
  doc->Draft = kind == DocKind::Draft || IsTrue(MemberText(values, "draft"));
  return true;
}

// Places `doc` and notes its addresses for the tags that name it; then lets
// go of its bytes, which the import reads again when it writes the document.
void Settle(Sorter* sorter, ImportDoc doc) {
  ImportPlan& plan = *sorter->Plan;
  const SourceSite& site = plan.Site;
  if (doc.Kind == DocKind::Page) {
    PlacePage(site, &doc);
    // This stands before any address is recorded, so no tag can come to point at a page that is
    // left out.
    if (sorter->Made.count(FileOfAddress(doc.NewAddress)) != 0)
      return plan.LeftOut.push_back(doc.Source + ": the blog makes its own " +
                                    FileOfAddress(doc.NewAddress));
  } else {
    PlacePost(&plan, &doc);
  }
  const std::string file = FileOfAddress(doc.NewAddress);
  // emplace keeps the first document to claim a file. A later one is named as a problem beside it,
  // and still goes into the plan.
  const auto taken = sorter->DocFiles.emplace(file, doc.Source);
  if (!taken.second)
    plan.Problems.push_back(doc.Source + ": its address " + file + " is that of " +
                            taken.first->second + " too: give one of them a slug: or a permalink:");
  sorter->Made.insert(file);
  TagContext& context = plan.Context;
  // Hugo documents come only from "content/", whose 8 characters are cut: "content/posts/bees.md"
  // is known to tags as "posts/bees.md".
  const std::string name = site.Kind == SourceKind::Jekyll ? doc.Source : doc.Source.substr(8);
  context.Paths[name] = doc.NewAddress;
  // The bare file name stands for a document only when one content file has it; with two, it would
  // be unclear which is meant. The counts are complete before the first document is settled.
  if (site.Kind == SourceKind::Hugo && sorter->BaseNames[BaseName(name)] == 1 &&
      StemOf(name) != "index")
    context.Paths[BaseName(name)] = doc.NewAddress;
  if (site.Kind == SourceKind::Jekyll && doc.Kind == DocKind::Post) {
    // The added "/" lets a top folder "_posts" match too, and makes the match position equal to
    // the place of "_posts/" in the unprefixed path. In "travel/_posts/2025-01-29-bees.md" that is
    // 7, so the rest starts at 14 and the key is "2025-01-29-bees".
    const size_t posts = ("/" + doc.Source).find("/_posts/");
    const std::string rest = doc.Source.substr(posts + 7);
    context.Posts[Join(FolderOf(rest), StemOf(rest))] = doc.NewAddress;
  }
  if (site.Kind == SourceKind::Hugo && StemOf(name) == "index") {
    // A bundle is named by its folder too: {{< ref "blossom" >}}.
    context.Paths[FolderOf(name)] = doc.NewAddress;
    // The full folder path above is assigned, but the last folder name alone may be shared by
    // several bundles, so emplace leaves it with the first that took it.
    context.Paths.emplace(BaseName(FolderOf(name)), doc.NewAddress);
    sorter->BundlePlaces[FolderOf(name)] = FolderOf(FileOfAddress(doc.NewAddress));
  }
  doc.Bytes = std::string();
  // The values go only now, when the placing has drawn all it needs from them into Facts, Keys and
  // the addresses.
  doc.Front.Values = DocNode();
  plan.Docs.push_back(std::move(doc));
}

bool StartsWithFrontMatter(Sorter* sorter, const std::string& path) {
  // Five bytes cover the longest case, a three-byte mark and "--". A file that cannot be read
  // counts as having no front matter, and so is taken for a static file.
  const Result<std::string> read = ReadBeneath(sorter->Source, path, 5);
  const std::string& head = read.Value;
  if (!read.Ok()) return false;
  return head.starts_with("---\n") || head.starts_with("---\r") ||
         head.starts_with("\xEF\xBB\xBF--");
}

// A data file of `path`, below the source's data folder as `rest`: brought to
// the blog's data/, which each build makes into lists (site_watch/data_step.h).
void TakeDataFile(Sorter* sorter, const std::string& path, const std::string& rest) {
  if (!IsDataFileName(rest))
    return Leave(sorter, path, "a data file that prsloom-md data does not read (it reads JSON, "
                               "YAML, TOML and CSV)");
  // The folders below the data folder are kept: "_data/bees/hives.yml" keeps "bees/hives.yml"
  // under the blog's data folder.
  sorter->Plan->Copies.push_back({path, std::string(DataFolder) + "/" + rest, false, true});
}

// The order of the tests matters. "_posts" is looked for at any depth, so it comes before the
// tests on the first folder, and the named "_" folders come before the rule for "_" names in
// general. Front matter is tested after these because that test opens the file.
void SortJekyllFile(Sorter* sorter, const std::string& path) {
  const std::string first = path.substr(0, path.find('/'));
  const size_t posts = ("/" + path).find("/_posts/");
  if (posts != std::string::npos) {
    if (!IsMarkdownName(path)) return Leave(sorter, path, "a post is Markdown");
    // For "travel/_posts/..." the position is 7 and the folders are "travel". For a top "_posts"
    // it is 0, where subtracting 1 would wrap round.
    const std::string folders = path.substr(0, posts == 0 ? 0 : posts - 1);
    const std::string rest = path.substr(posts + 7);
    const std::string stem = StemOf(rest);
    PostFacts named;
    // The date takes 10 characters, the "-" is the 11th, and at least one of title must follow:
    // "2025-01-29-bees" passes and gives the slug "bees". The length is checked before stem[10] is
    // read.
    if (!DateOf(stem, &named) || stem.size() <= 11 || stem[10] != '-')
      return Leave(sorter, path, "not named YEAR-MONTH-DAY-TITLE, so Jekyll made no post of it");
    ImportDoc doc;
    if (!ReadDoc(sorter, path, DocKind::Post, "posts/" + Join(folders, rest), &doc)) return;
    // A date in the front matter wins; the one in the file name fills in only when there is none.
    if (doc.Facts.Year.empty())
      doc.Facts.Year = named.Year, doc.Facts.Month = named.Month, doc.Facts.Day = named.Day;
    doc.Facts.FileSlug = stem.substr(11);
    // The folders above "_posts" are categories, outermost first, and those of the front matter
    // follow. "a/b/_posts/" with "category: c" gives a, b, c.
    for (size_t at = 0; at < folders.size();) {
      const size_t end = folders.find('/', at);
      doc.Facts.Categories.push_back(folders.substr(at, end - at));
      if (end == std::string::npos) break;
      at = end + 1;
    }
    for (const char* key : {"category", "categories"})
      for (const std::string& word : WordsOf(Member(doc.Front.Values, key)))
        doc.Facts.Categories.push_back(word);
    return Settle(sorter, std::move(doc));
  }
  if (first == "_drafts") {
    if (!IsMarkdownName(path)) return Leave(sorter, path, "a draft is Markdown");
    ImportDoc doc;
    if (!ReadDoc(sorter, path, DocKind::Draft, "posts/" + path.substr(8), &doc)) return;
    // A draft's name needs no date, so the whole stem is the slug.
    doc.Facts.FileSlug = StemOf(path);
    return Settle(sorter, std::move(doc));
  }
  if (first == "_includes") {
    Result<std::string> read = ReadBeneath(sorter->Source, path);
    if (!read.Ok()) return sorter->Plan->Problems.push_back(Told(read.Failure));
    // Keyed by the path below "_includes/", which is 10 characters long. The text is kept although
    // the file itself is listed as left out.
    sorter->Plan->Context.Includes[path.substr(10)] = std::move(read.Value);
    return Leave(sorter, path,
                 "an include: taken into the posts that include it when it holds no tags");
  }
  if (first == "_layouts")
    return Leave(sorter, path, "a layout: the blog's templates take its place");
  if (first == "_sass")
    return Leave(sorter, path, "Sass: the blog has its own style sheet, style.tpl");
  if (first == "_data") return TakeDataFile(sorter, path, path.substr(6));
  if (first == "_plugins") return Leave(sorter, path, "a plugin: Ruby code does not run here");
  // Passed without a line in the report.
  if (first.starts_with("_config")) return;
  if (first[0] == '_')
    return Leave(sorter, path, "Jekyll makes no page of a name beginning with \"_\"");
  if (first == "Gemfile" || first == "Gemfile.lock" || first == "vendor" ||
      BaseName(path).starts_with("."))
    return Leave(sorter, path, "not part of the pages Jekyll writes");
  // Jekyll processes only files that open with front matter and copies the others as they are.
  if (!StartsWithFrontMatter(sorter, path)) {
    sorter->Statics.push_back(path);
    return;
  }
  const std::string stem = StemOf(path);
  if (IsMarkdownName(path)) {
    // Only an index at the top is the home page; "docs/index.md" is a page like any other.
    if (path == BaseName(path) && stem == "index")
      return Leave(sorter, path, "the home page: the blog's own index takes its place");
    ImportDoc doc;
    if (ReadDoc(sorter, path, DocKind::Page, "pages/" + path, &doc)) Settle(sorter, std::move(doc));
    return;
  }
  if (path == "index.html")
    return Leave(sorter, path, "the home page: the blog's own index takes its place");
  if (BaseName(path) == "feed.xml") return Leave(sorter, path, "the feed: the blog makes its own");
  Leave(sorter, path, "a page made by Liquid from front matter: only Markdown pages come over");
}

void SortHugoFile(Sorter* sorter, const std::string& path) {
  const std::string first = path.substr(0, path.find('/'));
  // A file at the top has no "/" after its first name, so `first` is the whole path and `rest` is
  // empty.
  const std::string rest =
      path.size() > first.size() ? path.substr(first.size() + 1) : std::string();
  if (BaseName(path).starts_with(".")) return Leave(sorter, path, "a hidden file");
  if (first == "static") {
    sorter->Statics.push_back(path);
    return;
  }
  if (first == "content") {
    const std::string base = BaseName(rest);
    if (!IsMarkdownName(rest)) {
      // Bundles must be complete before sorting starts. In name order "bee.jpg" comes before
      // "index.md", so its bundle would otherwise not be known yet.
      if (sorter->Bundles.count(FolderOf(rest)) != 0) {
        sorter->Statics.push_back(path);
        return;
      }
      const size_t dot = base.rfind('.');
      const std::string ending = dot == std::string::npos ? std::string() : base.substr(dot);
      if (ending == ".html" || ending == ".htm" || ending == ".adoc" || ending == ".org" ||
          ending == ".rst" || ending == ".pandoc" || ending == ".pdc")
        return Leave(sorter, path, "content in a form other than Markdown does not come over");
      return Leave(sorter, path, "in content/ but in no page bundle");
    }
    if (StemOf(base) == "_index")
      return Leave(sorter, path, "a list page: the blog makes its own index and term pages");
    const std::string& main = sorter->Plan->Site.MainSection;
    const bool bundle = StemOf(base) == "index";
    // The "/" is part of the test, so that "posts-old/a.md" is not taken for a post of "posts".
    const bool post = rest.starts_with(main + "/");
    ImportDoc doc;
    if (!ReadDoc(sorter, path, post ? DocKind::Post : DocKind::Page,
                 post ? "posts/" + rest.substr(main.size() + 1) : "pages/" + rest, &doc))
      return;
    // A bundle takes its name from its folder: "posts/blossom/index.md" has the slug "blossom" and
    // the folder "posts", just as "posts/blossom.md" has.
    doc.Facts.FileSlug = bundle ? BaseName(FolderOf(rest)) : StemOf(base);
    doc.Facts.Folder = bundle ? FolderOf(FolderOf(rest)) : FolderOf(rest);
    return Settle(sorter, std::move(doc));
  }
  if (first == "hugo.toml" || first == "hugo.yaml" || first == "hugo.json" ||
      first == "config.toml" || first == "config.yaml" || first == "config.json")
    return;
  if (first == "layouts" || first == "themes")
    return Leave(sorter, path, "a template: the blog's templates take its place");
  if (first == "assets") return Leave(sorter, path, "an asset for Hugo's pipes: none run here");
  if (first == "data") return TakeDataFile(sorter, path, rest);
  if (first == "archetypes") return Leave(sorter, path, "a template for new content");
  if (first == "i18n") return Leave(sorter, path, "a translation table");
  Leave(sorter, path, "not part of the pages Hugo writes");
}

// The old address of a page, and the key that pins it in the blog.
void PlacePage(const SourceSite& site, ImportDoc* doc) {
  // The key by which each source sets an address. Addresses are held without a leading "/", and
  // get one when written as a key.
  const char* own = site.Kind == SourceKind::Jekyll ? "permalink" : "url";
  std::string address = MemberText(doc->Front.Values, own);
  if (!address.empty()) {
    while (!address.empty() && address.front() == '/') address.erase(0, 1);
  } else if (site.Kind == SourceKind::Jekyll) {
    const std::string folder = FolderOf(doc->Source), stem = StemOf(doc->Source);
    // A site pattern that ends in "/" applies to pages too: "about.md" is at "about/" then, else
    // at "about.html". An index takes its folder's address, so "docs/index.md" is at "docs/".
    const bool pretty = !site.Permalink.empty() && site.Permalink.back() == '/';
    if (stem == "index")
      address = folder.empty() ? "" : folder + "/";
    else
      address = Join(folder, stem) + (pretty ? "/" : ".html");
  } else {
    // A slug key goes before the file name. Only A to Z are lowered: "docs/FAQ.md" gives
    // "docs/faq/", or "docs/faq.html" with UglyUrls.
    const std::string name = doc->Facts.SlugKey.empty() ? doc->Facts.FileSlug : doc->Facts.SlugKey;
    address = Join(doc->Facts.Folder, name) + (site.UglyUrls ? ".html" : "/");
    for (char& c : address)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    doc->Keys.push_back(Text(own, "/" + address));
  }
  // This is also reached when the page set its own permalink, and the test keeps the key from
  // being written twice.
  if (site.Kind == SourceKind::Jekyll && !HasKey(doc->Front, own))
    doc->Keys.push_back(Text(own, "/" + address));
  if (!HasKey(doc->Front, "list")) doc->Keys.push_back(Bare("list", "false"));
  // A page keeps its old address, so it needs no redirect.
  doc->OldAddress = doc->NewAddress = address;
}

// What Jekyll reads in a post that the blog reads otherwise: the categories of
// its folders and of "category", and the site's excerpt separator, as keys;
// tags or categories written as one string of words are noted.
void JekyllKeys(ImportPlan* plan, ImportDoc* doc) {
  const DocNode& values = doc->Front.Values;
  // Facts.Categories already joins the folders, "category" and "categories". A "categories" key in
  // the post is left alone, since a second one would repeat the key.
  if (!HasKey(doc->Front, "categories") && !doc->Facts.Categories.empty()) {
    AddedKey categories;
    categories.Key = "categories";
    categories.IsList = true;
    categories.Items = doc->Facts.Categories;
    doc->Keys.push_back(categories);
  }
  for (const char* key : {"tags", "categories"}) {
    const DocNode* words = Member(values, key);
    // Only a plain string of two or more words is read differently: "tags: wild bees" is two tags
    // to Jekyll and one here.
    if (words != nullptr && words->Type == DocNode::Kind::Scalar && WordsOf(words).size() > 1)
      plan->DocNotes.push_back(doc->Source + ": " + key + ": \"" + words->Text +
                               "\" is one term here, " + std::to_string(WordsOf(words).size()) +
                               " to Jekyll: write them as a list, [a, b]");
  }
  if (!plan->Site.ExcerptSeparator.empty() && !HasKey(doc->Front, "excerpt_separator"))
    doc->Keys.push_back(Text("excerpt_separator", plan->Site.ExcerptSeparator));
}

// The old and new address of a post, with a redirect when they differ.
void PlacePost(ImportPlan* plan, ImportDoc* doc) {
  const SourceSite& site = plan->Site;
  const char* own = site.Kind == SourceKind::Jekyll ? "permalink" : "url";
  std::string address = MemberText(doc->Front.Values, own);
  // An address set in the post itself holds in both places, so neither pattern is used and no
  // redirect is made.
  if (!address.empty()) {
    while (!address.empty() && address.front() == '/') address.erase(0, 1);
    doc->OldAddress = doc->NewAddress = address;
    return;
  }
  // Drafts are let through without a date, as their file names carry none.
  if (doc->Facts.Year.empty() && UsesDate(plan->Pattern) && doc->Kind != DocKind::Draft) {
    plan->Problems.push_back(doc->Source + ": the post has no date, which the address pattern " +
                             plan->Pattern + " needs: give it a date: key");
    return;
  }
  doc->NewAddress = BlogAddress(plan->Pattern, doc->Facts);
  // A draft gets its new address as its old one too, and so no redirect. It is marked "draft:
  // true" unless the key is there already, whatever its value.
  if (doc->Kind == DocKind::Draft) {
    doc->OldAddress = doc->NewAddress;
    if (!HasKey(doc->Front, "draft")) doc->Keys.push_back(Bare("draft", "true"));
    return;
  }
  if (site.Kind == SourceKind::Jekyll) JekyllKeys(plan, doc);
  doc->OldAddress = site.Kind == SourceKind::Jekyll ? JekyllAddress(site.Permalink, doc->Facts)
                                                    : HugoAddress(site.Permalink, doc->Facts, site);
  // The files are compared, not the addresses, so two spellings of one file make no redirect.
  if (FileOfAddress(doc->OldAddress) == FileOfAddress(doc->NewAddress)) return;
  const char* first = site.Kind == SourceKind::Jekyll ? "redirect_from" : "aliases";
  const char* other = site.Kind == SourceKind::Jekyll ? "aliases" : "redirect_from";
  // A key that the post has already cannot be added again, so the other name is tried: a Jekyll
  // post with "redirect_from" gets "aliases". With both taken, the lost redirect is noted.
  const char* key = !HasKey(doc->Front, first)   ? first
                    : !HasKey(doc->Front, other) ? other
                                                 : nullptr;
  if (key == nullptr) {
    plan->DocNotes.push_back(doc->Source + ": its old address /" + doc->OldAddress +
                             " gets no redirect, since it has both aliases and redirect_from");
    return;
  }
  AddedKey redirect;
  redirect.Key = key;
  redirect.IsList = true;
  redirect.Items = {AliasOf(doc->OldAddress)};
  doc->Keys.push_back(redirect);
}

}  // namespace

// The last ending decides, and in lower case only: "a.md.txt" is not Markdown.
bool IsMarkdownName(const std::string& path) {
  const std::string base = BaseName(path);
  const size_t dot = base.rfind('.');
  if (dot == std::string::npos) return false;
  const std::string ending = base.substr(dot);
  return ending == ".md" || ending == ".markdown" || ending == ".mdown" || ending == ".mkd" ||
         ending == ".mkdn";
}

// The steps depend on each other: the main section settles the permalink, the permalink settles
// the pattern, the pattern settles which index files the blog makes, and the documents are placed
// before the static files.
ImportPlan PlanImport(const SourceSite& given, const std::vector<std::string>& files,
                      const HeldFolder& source, const std::set<std::string>& blogOutputs) {
  ImportPlan plan;
  plan.Site = given;
  // Refers to the plan's own copy, not to `given`, so the section and permalink set below are seen
  // through it.
  const SourceSite& site = plan.Site;
  if (site.Kind == SourceKind::Hugo && !site.MainSectionSet) {
    // As Hugo does: the section of the most pages holds the posts.
    std::map<std::string, int> pages;
    for (const std::string& path : files) {
      // The search starts past "content/": in "content/posts/a.md" the slash is at 13 and the
      // section is the 5 characters from 8. A page directly in "content/" has no section and is
      // not counted.
      const size_t slash = path.find('/', 8);
      if (path.starts_with("content/") && slash != std::string::npos && IsMarkdownName(path) &&
          StemOf(path) != "_index")
        ++pages[path.substr(8, slash - 8)];
    }
    int most = 0;
    // Only a greater count replaces the leader, so on a tie the section first in name order wins.
    // With no pages at all, MainSection keeps the value it came with.
    for (const auto& section : pages)
      if (section.second > most) most = section.second, plan.Site.MainSection = section.first;
    // The section's own pattern can be looked up only now that the section is known, and it
    // replaces the site's.
    for (const auto& pattern : site.SectionPatterns)
      if (pattern.first == site.MainSection) plan.Site.Permalink = pattern.second;
  }
  std::string why;
  plan.Pattern = BlogPattern(plan.Site, &why);
  if (!why.empty()) plan.Notes.push_back(why);
  TagContext& context = plan.Context;
  context.SiteUrl = site.SiteUrl;
  context.BasePath = site.BasePath;
  context.SiteTitle = site.Title;
  context.SiteDescription = site.Description;
  context.SiteAuthor = site.Author;
  Sorter sorter{&plan, source, blogOutputs, {}, {}, {}, {}, {}};
  // The index of each taxonomy is the blog's too.
  const bool pretty = !plan.Pattern.empty() && plan.Pattern.back() == '/';
  // Reserved before any document is placed, so that a page at the same address is left out: "tags"
  // reserves "tags/index.html", or "tags.html" when the pattern does not end in "/".
  for (const std::string& key : site.Taxonomies)
    sorter.Made.insert(pretty ? key + "/index.html" : key + ".html");
  // Reserved even when the taxonomies do not name it; the set ignores a repeat.
  if (site.Kind == SourceKind::Jekyll)
    sorter.Made.insert(pretty ? "categories/index.html" : "categories.html");
  if (site.Kind == SourceKind::Hugo) {
    // A first pass over all files, because SortHugoFile and Settle need the full set of bundles
    // and name counts from the first file on.
    for (const std::string& path : files) {
      if (!path.starts_with("content/") || !IsMarkdownName(path)) continue;
      if (StemOf(path) == "index") sorter.Bundles.insert(FolderOf(path.substr(8)));
      ++sorter.BaseNames[BaseName(path)];
    }
  }
  for (const std::string& path : files) {
    if (site.Kind == SourceKind::Jekyll)
      SortJekyllFile(&sorter, path);
    else
      SortHugoFile(&sorter, path);
  }
  std::set<std::string>& made = sorter.Made;
  std::map<std::string, std::string>& docAddress = sorter.BundlePlaces;
  // `served` is the path in the finished blog and `target` the place in its source.
  // "static/img/a.png" is served as "img/a.png" and keeps its place.
  for (const std::string& path : sorter.Statics) {
    std::string served = path;
    std::string target;
    if (site.Kind == SourceKind::Hugo && path.starts_with("static/")) {
      served = path.substr(7);
      target = path;
    } else if (site.Kind == SourceKind::Hugo) {
      // A file of a bundle goes beside its page's address, through static/.
      const std::string rest = path.substr(8);
      // With its page placed in "posts/blossom", "content/posts/blossom/bee.jpg" is served as
      // "posts/blossom/bee.jpg" and copied to "static/posts/blossom/bee.jpg".
      served = Join(docAddress[FolderOf(rest)], BaseName(rest));
      target = "static/" + served;
    } else {
      target = "static/" + path;
    }
    // By now Made also holds the file of each settled document, so a static file gives way to
    // those as well as to the blog's own.
    if (made.count(served) != 0) {
      Leave(&sorter, path, "the blog makes a file of this name: " + served);
      continue;
    }
    plan.Copies.push_back({path, target});
    // Lets a tag that names the file find where it is served.
    context.Paths[site.Kind == SourceKind::Jekyll ? path : served] = served;
  }
  return plan;
}

}  // namespace prsloom
