/*
 * Creates a site by writing the starter files, a README and the static/ and out/ folders below one
 * folder. NewSite first refuses a path that is a file or a folder with something in it, then
 * writes file by file through WriteBytes and stops at the first failure, whose text it returns.
 */
#include "site/site_new.h"

#include <cstdio>
#include <filesystem>
#include <string_view>

#include "site/starter_files.h"

namespace prsloom {
namespace {

namespace fs = std::filesystem;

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

// Appended to SiteReadme, so it opens with an empty line to start a new paragraph.
constexpr std::string_view BlogReadme =
    "\n"
    "The posts are Markdown files in `posts/`; `prsloom-md` turns them into the\n"
    "variable files that `prsloom` reads, as `prsloom-md.args` says, before every\n"
    "build.\n";

// Returns "" or what went wrong. Missing parent folders are made first, so callers can name a file
// at any depth.
std::string WriteBytes(const fs::path& name, std::string_view bytes) {
  std::error_code error;
  fs::create_directories(name.parent_path(), error);
  // The "x" makes fopen fail when the file exists, so nothing is ever overwritten.
  FILE* file = error ? nullptr : std::fopen(name.c_str(), "wbx");
  if (file == nullptr) return name.string() + ": cannot be created";
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // Buffered bytes may reach the disk only at fclose, so its result counts as much as that of
  // fwrite. It stands first in the test so that the file is closed even after a short write.
  if (std::fclose(file) != 0 || !written) return name.string() + ": cannot be written";
  return std::string();
}

}  // namespace

std::string NewSite(const std::string& folder, bool blog) {
  std::error_code error;
  const fs::path top(folder);
  if (fs::exists(top, error)) {
    if (!fs::is_directory(top, error)) return folder + " is a file, not a folder";
    if (!fs::is_empty(top, error)) return folder + " is not empty: a new site needs a new or empty folder";
  }
  fs::create_directories(top, error);
  if (error) return folder + ": " + error.message();
  for (const StarterFile& file : StarterFiles(blog)) {
    std::string why = WriteBytes(top / file.Path, file.Bytes);
    if (!why.empty()) return why;
  }
  std::string readme(SiteReadme);
  if (blog) readme += BlogReadme;
  std::string why = WriteBytes(top / "README.md", readme);
  // An empty file is enough to make static/, as WriteBytes creates its parent folder.
  if (why.empty()) why = WriteBytes(top / "static" / ".keep", "");
  if (why.empty()) fs::create_directories(top / "out", error);
  return why;
}

}  // namespace prsloom
