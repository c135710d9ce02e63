/*
 * Works out the files that go beside the main list, clears numbered ones left from earlier runs
 * and builds a post's line for the search index. SiteOutputs writes nothing itself: it returns
 * names and bytes, and adds to `pages` the places that the run will fill. RemoveStaleListFiles
 * reads the highest number per folder from that result, so a gap in the numbering would leave an
 * old file standing. MakePageFolders takes the paths gathered in `pages`.
 */
#include "md/site_outputs.h"

#include <algorithm>
#include <map>

#include "base/file_write.h"
#include "base/folder_list.h"
#include "base/html_escape.h"
#include "base/shown_text.h"
#include "base/var_value.h"
#include "md/folders_beneath.h"
#include "md/list_parts.h"
#include "md/md_inputs.h"
#include "md/md_stop.h"
#include "md/pagination.h"
#include "md/plain_text.h"
#include "md/post_address.h"
#include "md/search_index.h"
#include "text/string_ops.h"

namespace prsloom {

namespace {

// Keeps the final slash, so that a file name can be appended directly: "blog/posts.lst" gives
// "blog/", and "posts.lst" gives "".
std::string FolderOfList(const MdOptions& options) {
  const std::size_t slash = options.ListFile.rfind('/');
  return slash == std::string::npos ? std::string() : options.ListFile.substr(0, slash + 1);
}

// HTML escaping comes first; the other way round it would also escape the ampersands of the
// escapes that ProtectValue adds. The name goes out as it is, so callers pass only plain names.
std::string Line(std::string_view name, std::string_view value) {
  return std::string(name) + "=" + ProtectValue(EscapeHtml(value, "'")) + "\r\n";
}

// Takes a copy, so the caller's order survives the sort. Equal paths end up side by side, and the
// stable sort makes the report name the page that was added first before the other.
void RequireDistinctPages(std::vector<SitePage> pages) {
  std::stable_sort(pages.begin(), pages.end(),
                   [](const SitePage& a, const SitePage& b) { return a.Path < b.Path; });
  for (std::size_t i = 1; i < pages.size(); ++i) {
    if (pages[i].Path == pages[i - 1].Path) {
      Stop(ShownName(pages[i - 1].What) + " and " + ShownName(pages[i].What) +
           " would both be " + ShownName(pages[i].Path));
    }
  }
}

// The value of the line "name=" among the lines of a variable file.
std::string_view ValueIn(std::string_view text, std::string_view name) {
  // The leading line break ties the match to the start of a line, so "date_iso" can't match inside
  // a longer name. It also means that the first line, the header comment, is never searched.
  const std::string start = "\r\n" + std::string(name) + "=";
  const std::size_t at = text.find(start);
  if (at == std::string_view::npos) return {};
  const std::size_t from = at + start.size();
  const std::size_t end = text.find("\r\n", from);
  // A value without a closing line break counts as empty, not as the rest of the text.
  return text.substr(from, end == std::string_view::npos ? 0 : end - from);
}

// The lines of the multi-line value "name" of a variable file, as HTML.
std::string BlockIn(std::string_view text, std::string_view name) {
  const std::string start = "\r\n$" + std::string(name) + "\r\n";
  std::size_t at = text.find(start);
  if (at == std::string_view::npos) return {};
  at += start.size();
  std::string html;
  while (at < text.size()) {
    std::size_t end = text.find("\r\n", at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(at, end - at);
    // A lone "$" closes the block. Without one, the lines up to the end of the text are taken.
    if (line == "$") break;
    html += line;
    html += '\n';
    at = end + 2;
  }
  return html;
}

}  // namespace

std::vector<OutputFile> SiteOutputs(const std::vector<const KeptPost*>& listed,
                                    const std::vector<KeptPost>& posts, const MdOptions& options,
                                    std::vector<SitePage>& pages) {
  const std::string folder = FolderOfList(options);
  const bool pretty = IsPretty(options.Permalink);
  std::vector<OutputFile> files;
  // Without a list there are no files to return, but the posts' own pages are still checked for
  // clashes. A post may lack a place here, unlike in the loop over the aliases further down.
  if (options.ListFile.empty()) {
    for (const KeptPost& post : posts) {
      if (post.Place() != nullptr) pages.push_back({post.Place()->Where.Path, post.Source()});
    }
    RequireDistinctPages(pages);
    return files;
  }
  if (options.Parts != 0) {
    std::vector<std::string> entries;
    entries.reserve(listed.size());
    for (const KeptPost* post : listed) entries.push_back(post->VarName(options));
    files = ListPartFiles(options.ListFile, entries, options.Parts);
  }
  if (options.PerPage != 0) {
    std::vector<std::string> entries;
    entries.reserve(listed.size());
    for (const KeptPost* post : listed) entries.push_back(post->VarName(options));
    const Address first = AddressOfPath("index.html", pretty);
    for (OutputFile& file : PageFiles(options.ListFile, entries, options.PerPage, first, pretty))
      files.push_back(std::move(file));
    if (options.Addresses()) {
      // Rounds up: 21 entries at 10 a page give (21 + 9) / 10 = 3 pages. An empty list still has
      // one page, and as that first page is added by itself, the loop starts at 2.
      const std::size_t count = entries.empty() ? 1 : (entries.size() + options.PerPage - 1) / options.PerPage;
      pages.push_back({first.Path, "the index"});
      for (std::size_t k = 2; k <= count; ++k) {
        pages.push_back({ListPageAddress(first, k, pretty).Path,
                         "page " + std::to_string(k) + " of the index"});
      }
    }
  }
  if (!options.Addresses()) return files;
  std::string redirects;
  std::size_t count = 0;
  // Runs over all posts, not just the listed ones, since a post kept out of the list has a page
  // and aliases too. With addresses on, each post must have its place by now.
  for (const KeptPost& post : posts) {
    const PostPlace& place = *post.Place();
    pages.push_back({place.Where.Path, post.Source()});
    for (const Address& alias : place.Aliases) {
      pages.push_back({alias.Path, "an alias of " + post.Source()});
      // The counter runs on across the posts: two aliases of one post and one of the next give
      // 1.var, 2.var and 3.var. RemoveStaleListFiles depends on this.
      const std::string name = folder + "redirects/" + std::to_string(++count) + ".var";
      // The opening words must stay as they are, because RemoveBeyond compares the first 23 bytes
      // before it deletes a file.
      std::string text = "; Written by prsloom-md: a redirect to " + ProtectValue(post.Source()) +
                         "; edits here are lost at its next run.\r\n";
      text += Line("path", alias.Path);
      text += Line("link", alias.Link);
      text += Line("root", alias.Root);
      text += Line("target", RelativeLink(alias, place.Where));
      text += Line("target_link", place.Where.Link);
      const std::optional<std::string_view> title = post.Title();
      // A post without a title is shown by its slug.
      text += Line("title", title ? *title : post.Slug());
      files.push_back({name, text});
      redirects += name + "\r\n";
    }
  }
  // Part of the result even when no post has an alias; its text is then empty.
  files.push_back({folder + "redirects.lst", redirects});
  std::string taxonomies;
  for (const std::string& key : options.Taxonomies) taxonomies += TaxonomyVarName(key, folder) + "\r\n";
  files.push_back({folder + "taxonomies.lst", taxonomies});
  // Each share K gets a list that names the share K variable file of each taxonomy. Nothing is
  // added when Parts is 0.
  for (std::size_t k = 1; k <= options.Parts; ++k) {
    std::string share;
    for (const std::string& key : options.Taxonomies) share += TaxonomyPartVarName(key, folder, k) + "\r\n";
    files.push_back({PartsFolderOf(folder + "taxonomies.lst") + std::to_string(k) + ".lst", share});
  }
  // Comes last because only now does `pages` hold the taxonomies', the list's, the posts' and the
  // aliases' pages together.
  RequireDistinctPages(pages);
  return files;
}

namespace {

// The number K of a name "FOLDER/K.EXT" whose folder ends in `tail`, or 0.
std::size_t NumberIn(const std::string& name, std::string_view tail, std::string_view extension,
                     std::string& folder) {
  // For "blog/redirects/12.var" with the tail "redirects" and the extension ".var", `folder`
  // becomes "blog/redirects" and the result is 12. `folder` may be set even when the result is 0,
  // so callers look at the number first.
  const std::size_t slash = name.rfind('/');
  if (slash == std::string::npos) return 0;
  folder = name.substr(0, slash);
  if (folder.size() < tail.size() || folder.compare(folder.size() - tail.size(), tail.size(), tail) != 0) {
    return 0;
  }
  const std::string leaf = name.substr(slash + 1);
  if (leaf.size() <= extension.size() || leaf.compare(leaf.size() - extension.size(), extension.size(), extension) != 0) {
    return 0;
  }
  std::size_t number = 0;
  for (std::size_t i = 0; i + extension.size() < leaf.size(); ++i) {
    // The limit is tested before the multiplication, so the number can't pass 1000000009 and
    // doesn't overflow.
    if (leaf[i] < '0' || leaf[i] > '9' || number > 100000000) return 0;
    number = number * 10 + static_cast<std::size_t>(leaf[i] - '0');
  }
  return number;
}

void RemoveBeyond(const std::string& folder, std::size_t last) {
  if (KindOfPath(folder) != PathKind::Folder) return;
  for (const std::string& entry : Must(FolderEntries(folder))) {
    std::string ignored;
    const std::string name = folder + "/" + entry;
    const std::size_t number = NumberIn(name, "", ".var", ignored);
    // Also skips names that aren't numbers, since NumberIn gives 0 for them and `last` is at least
    // 0.
    if (number <= last) continue;
    if (Must(ReadFileStart(name, 23)) != "; Written by prsloom-md") continue;
    const std::string list = name.substr(0, name.size() - 4) + ".lst";
    // The list goes first because the variable file is the proof of who wrote the pair. If the run
    // stops in between, the next one still finds the variable file and can finish.
    if (KindOfPath(list) == PathKind::File) Must(RemoveFile(list));
    Must(RemoveFile(name));
  }
}

}  // namespace

void RemoveStaleListFiles(const std::vector<OutputFile>& written, const MdOptions& options) {
  // Only folders that get a numbered file in this run come in here, apart from the redirects
  // folder, which is added below.
  std::map<std::string, std::size_t> lastOf;  // folder, its last number written
  for (const OutputFile& file : written) {
    std::string folder;
    std::size_t number = NumberIn(file.Name, ".pages", ".var", folder);
    if (number == 0) number = NumberIn(file.Name, "redirects", ".var", folder);
    if (number != 0) lastOf[folder] = std::max(lastOf[folder], number);
  }
  // Covers a run without any alias: the 0 makes all numbered redirects of earlier runs stale.
  // emplace leaves a number found above untouched.
  if (options.Addresses() && !options.ListFile.empty()) lastOf.emplace(FolderOfList(options) + "redirects", 0);
  for (const auto& [folder, last] : lastOf) RemoveBeyond(folder, last);
}

void MakePageFolders(const std::vector<SitePage>& pages, const MdOptions& options) {
  if (options.PagesDir.empty()) return;
  std::vector<std::string> paths;
  paths.reserve(pages.size());
  for (const SitePage& page : pages) paths.push_back(page.Path);
  MakeFoldersBeneath(options.PagesDir, paths);
}

// Title, link and tags come from the post itself, while date, summary and body are read back out
// of `varText`. A line or block missing there leaves its field empty.
std::string SearchLineOf(const Post& post, std::string_view varText, const KeptPost& kept) {
  SearchEntry entry;
  const FrontField* title = FindField(post, "title");
  entry.Title = title != nullptr ? title->Value : post.Slug;
  // Without a place the link is flat: the slug "my-post" gives "my-post.html".
  entry.Link = kept.Place() != nullptr ? kept.Place()->Where.Link : post.Slug + ".html";
  entry.Date = std::string(ValueIn(varText, "date_iso"));
  if (const FrontField* tags = FindField(post, "tags")) entry.Tags = ItemsOf(*tags);
  entry.Summary = PlainTextOfHtml(ValueIn(varText, "summary"), SearchTextLimit);
  entry.Text = PlainTextOfHtml(BlockIn(varText, "body"), SearchTextLimit);
  return SearchEntryJson(entry);
}

}  // namespace prsloom
