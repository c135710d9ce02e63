// The files of a run beyond each post's own: the pages of the main list,
// the variable files of redirect pages, the list of the taxonomies, the
// search index, and the folders beneath --pages that all these pages need.
#ifndef PRSLOOM_MD_SITE_OUTPUTS_H_
#define PRSLOOM_MD_SITE_OUTPUTS_H_

#include <string>
#include <string_view>
#include <vector>

#include "md/md_options.h"
#include "md/post_store.h"
#include "md/taxonomy.h"

namespace prsloom {

// The files beside the list for `listed` (in list order) and the other
// posts of `posts`: with --paginate, LIST.pages.lst and its pages; with
// addresses, redirects.lst and redirects/N.var (path, link, root, target,
// target_link and title of each alias), and taxonomies.lst. `pages` holds
// the pages and feeds of the taxonomies; the posts', the aliases' and the
// list pages' are added. Stops when two of them would be one file, naming
// both, before anything is written.
std::vector<OutputFile> SiteOutputs(const std::vector<const KeptPost*>& listed,
                                    const std::vector<KeptPost>& posts, const MdOptions& options,
                                    std::vector<SitePage>& pages);

// Removes the numbered files of pages and redirects that an earlier run
// wrote beyond those of `written`, this run's files beside the list: in each
// LIST.pages/ folder, K.var and K.lst past the last page, and in redirects/,
// N.var past the last redirect. Only a variable file that this program wrote
// is removed, and a list only beside one.
void RemoveStaleListFiles(const std::vector<OutputFile>& written, const MdOptions& options);

// Makes the folders of `pages` beneath --pages, when given.
void MakePageFolders(const std::vector<SitePage>& pages, const MdOptions& options);

// The line of the search index for `post`, whose variable file holds
// `varText`, as this run writes it.
std::string SearchLineOf(const Post& post, std::string_view varText, const KeptPost& kept);

}  // namespace prsloom

#endif  // PRSLOOM_MD_SITE_OUTPUTS_H_
