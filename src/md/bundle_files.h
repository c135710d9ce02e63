// The files of page bundles: a post kept as a folder's index.md takes the
// other files of its folder along, copied next to its page beneath --pages.
#ifndef PRSLOOM_MD_BUNDLE_FILES_H_
#define PRSLOOM_MD_BUNDLE_FILES_H_

#include <string>
#include <vector>

#include "md/md_inputs.h"
#include "md/md_options.h"
#include "md/post_store.h"

namespace prsloom {

// The list of the files copied, one name below --pages a line, kept in that
// folder under this name, so that prsloom-site's --clean knows them as made
// by the build (site_watch/site_build.cpp reads it).
constexpr const char* BundleFilesList = ".prsloom-md-bundle-files";

// True when `source` is a page bundle's post: "index" with a Markdown
// extension, in a folder of its own.
bool IsBundlePost(const std::string& source);

// Copies every file of the folder of each bundle post among `posts` (its
// folders too, but names starting with "." and the variable files) into the
// folder of the post's page beneath --pages, keeping the folders below the
// bundle's. A file already there with the same bytes is left alone; any
// other is replaced whole, by a new file renamed into place, never written
// through a link or in place. Reads and writes by descriptors beneath the
// two folders, then writes BundleFilesList (or removes it when there is
// nothing to list). Does nothing without --pages. Stops, naming both, when
// two bundles would copy a file to one place, for a name that holds a line
// end, and for any failure.
void CopyBundleFiles(const std::vector<KeptPost>& posts, const MdOptions& options);

// Prints, for --bundle-files, where CopyBundleFiles would copy the files of
// the bundles among `files`: for each file its name and then the name of its
// copy (below --pages), each ended by a NUL. Reads only the bundles' posts,
// and leaves out those that the run would leave out (drafts, posts still to
// come); writes nothing. Stops as reading the posts stops.
void PrintBundleFiles(const NameList& files, const MdOptions& options);

}  // namespace prsloom

#endif  // PRSLOOM_MD_BUNDLE_FILES_H_
