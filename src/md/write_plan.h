// The write plan of a run: each post's variable file checked against the
// cache, prepared (rendered, or taken from the file as it is) on any thread,
// and put in place and recorded in the list's order; then the list, the
// taxonomies' files, and the removal of the files that no post gives now.
#ifndef PRSLOOM_MD_WRITE_PLAN_H_
#define PRSLOOM_MD_WRITE_PLAN_H_

#include <cstdint>
#include <string>
#include <vector>

#include "md/md_inputs.h"
#include "md/md_options.h"
#include "md/post_store.h"
#include "md/render_cache.h"
#include "md/render_workers.h"

namespace prsloom {

// The hash of everything but a post's body that its rendering depends on: the
// versions, the options that change the HTML and, when code is highlighted,
// the folder of the language definitions and every file in it.
std::uint64_t RenderFingerprint(const MdOptions& options);

// The hash of everything that the run writes depends on but the posts: the
// rendering's fingerprint and every option but --jobs.
std::uint64_t RunFingerprint(const MdOptions& options);

// The cache beside the list, or beside the variable files of a run without one.
std::string CacheFileOf(const MdOptions& options, const std::string& firstVarName);

// Writes the variable file of every post of `posts` whose keys are `keys`,
// and with --list the list and the taxonomies' files, then saves `cache`.
// The bodies to render go to `workers`, which are grown as they are needed.
void ConvertPosts(const std::vector<KeptPost>& posts, const std::vector<std::string>& keys,
                  const MdOptions& options, RenderCache& cache, std::int64_t runStart,
                  RenderWorkers& workers);

// A variable file that this program wrote for a post is removed once the
// post is a draft, or once it is gone from a folder that the run was given.
// Only a file at the very name that its post would write is ever removed.
// `written` holds the sorted hashes of the names of the variable files that
// the run wrote: those name posts that are there, so their first lines need
// not be read.
// Without --out, `seen` gives the variable files in the input folders when
// their walk saw them all, so the folders are not listed again.
void RemoveStaleVarFiles(const std::vector<std::string>& drafts,
                         const std::vector<std::uint64_t>& written, const MdOptions& options,
                         const SeenVarFiles* seen = nullptr);

}  // namespace prsloom

#endif  // PRSLOOM_MD_WRITE_PLAN_H_
