/*
 * Fills a new or empty folder with a starting site. NewSite first judges the folder, then makes it
 * if needed, opens it once and writes the starter files, the README, static/ and out/ relative to
 * that descriptor. The first failure ends the work and is returned with a path the user can
 * recognise; the action "take" is kept for a folder that was refused before anything was made.
 */
#include "site/site_new.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string_view>

#include "base/confined_tree.h"
#include "base/file_write.h"
#include "base/folder_list.h"
#include "site/starter_files.h"

namespace prsloom {
namespace {

// Goes into both kinds of site. The blog's text is added after it, so it has to hold for the small
// site as well.
constexpr std::string_view SiteReadme =
    "# A site made with prsloom-site\n"
    "\n"
    "    prsloom-site build --clean   # the pages, and static/ copied, into out/\n"
    "    prsloom-site check           # broken links and anchors in out/\n"
    "    prsloom-site serve           # a preview that reloads after every edit\n"
    "\n"
    "`all.mak` is the build script that `prsloom` runs; the pages go to `out/`.\n"
    "Files in `static/` (style sheets, scripts, pictures) are copied into `out/`\n"
    "unchanged: `^` and `~` in them mean nothing there.\n"
    "\n"
    "Options for prsloom go after `--`: `prsloom-site build -- /c1` compresses the\n"
    "blanks of every page, the indentation inside `<pre>` included, so leave it\n"
    "out on pages that show code.\n";

// Joined straight onto SiteReadme, which ends with one line end; the empty first line here makes
// the blank line that Markdown needs between the last paragraph and the next.
constexpr std::string_view BlogReadme =
    "\n"
    "The posts are Markdown files in `posts/`; `prsloom-md` turns them into the\n"
    "variable files that `prsloom` reads, as `prsloom-md.args` says, before every\n"
    "build. Out of the box the blog has:\n"
    "\n"
    "- an index of ten posts a page, with \"Newer posts\" and \"Older posts\"\n"
    "  (`--paginate 10`), and \"No posts yet.\" until the first post;\n"
    "- a page and an Atom feed per tag (`out/tag-bees.html`, `out/tag-bees.xml`),\n"
    "  the feed linked from the tag's page, and a feed of whole posts for the blog;\n"
    "- a search page, `out/search.html`: a small script over `search.json`, which\n"
    "  `--search-index` writes, with no network and no service;\n"
    "- math: `$E = mc^2$` and `$$...$$` kept whole as TeX (`--math tex`). To show\n"
    "  it, copy KaTeX from Debian's `katex` into `static/katex/` (`cp -rL`, since\n"
    "  its files are links, which the build does not copy: `cd\n"
    "  /usr/share/nodejs/katex/dist && cp -rL katex.min.js katex.min.css fonts\n"
    "  ~/mysite/static/katex/`) and add to `header.tpl`:\n"
    "\n"
    "      <link rel=\"stylesheet\" href=\"^root^katex/katex.min.css\">\n"
    "      <script defer src=\"^root^katex/katex.min.js\"\n"
    "        onload=\"document.querySelectorAll('.math').forEach(function (m) {\n"
    "          katex.render(m.textContent, m, {displayMode: m.classList.contains('display'),\n"
    "                                          throwOnError: false}); })\"></script>\n"
    "\n"
    "  or render it when the site is built, with no script: `--math katex`.\n"
    "\n"
    "Dated addresses: add the two lines `--permalink` and `/:year/:month/:slug/`\n"
    "to `prsloom-md.args`. A post then goes to `out/2026/05/bees/index.html`,\n"
    "its tag pages to `out/tags/bees/` and the pages of the index to\n"
    "`out/page/2/`. An old address of a post is\n"
    "kept by `aliases: [/old/address/]` in its front matter: a redirect page.\n"
    "\n"
    "A second taxonomy: add `--taxonomy` and `categories` to `prsloom-md.args`.\n"
    "Posts with `categories: [news]` then get `out/category-news.html`, its\n"
    "feed and `out/categories.html` from the same scripts as the tags.\n";

// Writes a new file at `path` below the new site's folder `topFd` (named
// `folder`), making its folders; nothing is written through a link, nor over
// anything there.
Status WriteBytes(int topFd, const std::string& folder, const std::string& path,
                  std::string_view bytes) {
  // The path handed down is relative to topFd, so on failure the name is replaced by one that
  // starts with the folder as the user gave it.
  Status made = CreateFileBeneath(topFd, path, bytes);
  if (!made.Ok()) made.Name = folder + "/" + path;
  return made;
}

}  // namespace

Status NewSite(const std::string& folder, bool blog) {
  // Two kinds may go on: a path where nothing is yet, and a folder that turns out to be empty.
  // Anything else is refused here, before a change is made.
  const PathKind kind = KindOfPath(folder);
  if (kind == PathKind::File || kind == PathKind::Other) return Failed("take", folder, ENOTDIR);
  if (kind == PathKind::Folder) {
    Result<std::vector<std::string>> entries = FolderEntries(folder);
    if (!entries.Ok()) {
      // Gives the failure the folder's own name, since the caller prints Name before the reason.
      entries.Failure.Name = folder;
      return entries.Failure;
    }
    if (!entries.Value.empty()) return Failed("take", folder, ENOTEMPTY);
  }
  if (Status made = MakeFolders(folder); !made.Ok()) {
    made.Name = folder;
    return made;
  }
  // Later files are made relative to this descriptor, so they land in the same folder even if its
  // path is renamed meanwhile. O_DIRECTORY makes the open fail if something other than a folder
  // has taken its place.
  HeldFd topFd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (topFd.Fd < 0) return Failed("open", folder, errno);
  // Stops at the first file that fails. What is already written stays, so a second try in the same
  // folder is refused as not empty until it is cleared.
  for (const StarterFile& file : StarterFiles(blog)) {
    if (Status wrote = WriteBytes(topFd.Fd, folder, file.Path, file.Bytes); !wrote.Ok())
      return wrote;
  }
  std::string readme(SiteReadme);
  if (blog) readme += BlogReadme;
  Status wrote = WriteBytes(topFd.Fd, folder, "README.md", readme);
  // An empty file gives static/ its existence, as a folder is made only on the way to a file in
  // it. Each step from here runs only if the one before succeeded, so the status returned is that
  // of the first failure.
  if (wrote.Ok()) wrote = WriteBytes(topFd.Fd, folder, "static/.keep", "");
  // EEXIST is no failure: a starter file below out/ may have made the folder already.
  if (wrote.Ok() && mkdirat(topFd.Fd, "out", 0777) != 0 && errno != EEXIST)
    wrote = Failed("make", folder + "/out", errno);
  return wrote;
}

}  // namespace prsloom
