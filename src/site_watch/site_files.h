// The files of a site beside its pages: the static files copied into the
// output folder unchanged, and the clean that removes from the output folder
// what the build no longer makes. Both work from the output folder held open
// (base/confined_tree.h): nothing outside it is written or removed, and no
// symbolic link inside it is followed, whatever is swapped meanwhile.
#ifndef PRSLOOM_SITE_WATCH_SITE_FILES_H_
#define PRSLOOM_SITE_WATCH_SITE_FILES_H_

#include <set>
#include <string>
#include <vector>

#include "base/path_names.h"
#include "base/status.h"

namespace prsloom {

struct StaticFiles {
  std::vector<std::string> Files;    // normal paths under the static folder, in name order
  std::vector<std::string> Folders;  // the static folder and every folder below it
  std::string Error;                 // "" unless a folder could not be read: one line for each
};

// Lists the regular files under `staticDir`, and links to regular files,
// entering no folder link and leaving out names that begin with "." (.keep,
// .git); none when it does not exist.
StaticFiles ListStaticFiles(const std::string& staticDir);

struct StaticCopy {
  int Copied = 0;                  // files written
  int Unchanged = 0;               // files whose bytes were there already
  std::vector<std::string> Made;   // the normal paths of every file in the output folder
  std::vector<Status> Failures;    // none unless the step failed; one for each failure
};

// The failures of a step as its report: a line "NAME: REASON" for each, the
// name as given; "" for none.
std::string FailureLines(const std::vector<Status>& failures);

// Copies `files` (from ListStaticFiles) from `staticDir` into the output
// folder open at `outFd` and named `outDir`, keeping their folders. A file
// whose bytes are there already is not rewritten; a new one is written to a
// short temporary name beside its place and renamed into it. A file that
// `pages` (normal paths) names as a page is an error, found before any file
// is written; so is a link, a file of several hard links or a folder in the
// way, found as each is reached. Every file is tried, and each failure kept.
// Files stream in fixed pieces, and so do the comparisons.
StaticCopy CopyStaticFiles(const std::string& staticDir, int outFd, const std::string& outDir,
                           const std::vector<std::string>& files,
                           const std::set<std::string>& pages);

struct CleanResult {
  std::vector<std::string> Removed;  // normal paths, in name order (to remove, on a dry run)
  std::string Error;                 // a line for each failure
};

// Removes every file, symbolic link and other entry under the output folder
// open at `outFd` (named `outDir`) whose normal path is not in `keep`, each
// relative to the folder that holds it, then the folders that this left empty
// (never the output folder). Entries whose name begins with "." (.keep, .git)
// stay, with what is below them. A link is removed itself. When a folder
// cannot be read, or a name holding CR LF is not kept (prsloom's log cannot
// tell it apart), nothing is removed. With `dryRun`, lists and removes nothing.
CleanResult CleanOutput(int outFd, const std::string& outDir, const std::set<std::string>& keep,
                        bool dryRun);

}  // namespace prsloom

#endif  // PRSLOOM_SITE_WATCH_SITE_FILES_H_
