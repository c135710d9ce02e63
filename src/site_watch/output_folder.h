// The output folder of a whole site, judged by what it is (device and inode),
// not by its spelling, before a build runs anything; then held open for the
// steps that write and remove in it, and cleared of the entries through which
// a page would reach another file.
#ifndef PRSLOOM_SITE_WATCH_OUTPUT_FOLDER_H_
#define PRSLOOM_SITE_WATCH_OUTPUT_FOLDER_H_

#include <string>
#include <vector>

#include "base/confined_tree.h"
#include "base/status.h"

namespace prsloom {

// The folders of the site's sources, beside its static folder, that an output
// folder may not lie in.
inline constexpr const char* SourceFolders[] = {"posts", "pages"};

struct OutputRules {
  std::string OutDir;     // as given
  std::string StaticDir;  // as given
  bool OutLink = false;   // the output folder may be a symbolic link: its target is the root
  bool Clean = false;     // the build removes what it did not make
};

// Opens the output folder, making it when it is missing and the folder that
// would hold it is there, and holds it. A refusal's Reason is the whole
// sentence, naming both folders: it is the site's folder or holds it, lies in
// the static folder or another source folder, holds the static folder, is the
// home folder or "/", or is a link without `OutLink`. With Clean it must also
// be spelled inside the site's folder.
Result<HeldFd> OpenOutputFolder(const OutputRules& rules);

struct EntryCheck {
  std::vector<std::string> Removed;  // the entries removed, as spelled from the current folder
  std::string Error;                 // a line for each entry in the way, or each unreadable folder
};

// Before prsloom writes pages into the output folder open at `outFd`: every
// symbolic link, regular file with more than one hard link, and entry that is
// neither file nor folder is in the way of a page. With `removeThem` (a clean
// that is not a dry run) each is removed, as an entry, never what it points
// to; else each is an error that names it and what it points to. Folders whose
// name begins with "." are not entered, and a link of such a name is an error.
EntryCheck CheckOutputEntries(int outFd, const std::string& outDir, bool removeThem);

}  // namespace prsloom

#endif  // PRSLOOM_SITE_WATCH_OUTPUT_FOLDER_H_
