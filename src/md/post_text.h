// The text of a post's variable file: the values that prsloom-md makes
// (slug, summary, dates, neighbours, reading time), the front matter's
// values, and the rendered body, which an earlier run's file may give back.
#ifndef PRSLOOM_MD_POST_TEXT_H_
#define PRSLOOM_MD_POST_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "md/md_options.h"
#include "md/post_address.h"
#include "md/post_store.h"
#include "md/render_cache.h"
#include "md/render_workers.h"

namespace prsloom {

// A post's neighbours in the list, null at either end or without a list.
struct Neighbours {
  const KeptPost* Prev = nullptr;
  const KeptPost* Next = nullptr;
};

// What the rendering of a post's body gives its variable file: the summary
// value, the words and the multi-line values (table of contents and body) as
// written. The one part of a post that an earlier run's cache may spare, so
// whatever changes the HTML is done in RenderBody and named by an option of
// MarkdownOptions (which MarkdownOptionsText must show).
struct RenderedBody {
  std::string Summary;  // from the first paragraph, as a value
  std::size_t Words = 0;
  std::string Blocks;  // the end of the file
  std::vector<std::string> Warnings;  // "FILE:LINE: ..." lines for standard error
};

// Renders `body`, the Markdown of `post`, on one of `workers`, its images
// given their copies' sizes with --image-sizes (relative ones from
// `pageFolder`, when there is one: image_sizes.h): with --math,
// its math kept whole (and rendered by KaTeX, a formula it refuses kept as
// text with a warning); with --feed-content, the block "feed_content" too.
// Stops when it takes more memory than --memory or more time than --time
// allows, or when its worker fails.
RenderedBody RenderBody(const Post& post, std::string_view body, const MdOptions& options,
                        RenderWorkers& workers, const std::string* pageFolder);

// The text that ends a post's summary: its "excerpt_separator" (Jekyll's
// key), or "<!--more-->".
std::string_view SummarySeparatorOf(const Post& post);

// What the cache records of a rendering, so that the next run can find it in
// the variable file and be sure that it is the same.
CachedBody CacheEntryOf(std::uint64_t key, const RenderedBody& rendered);

// The rendering that an earlier run wrote into `existing`, the post's
// variable file as it is, when the hashes of `entry` confirm every part that
// is needed; the summary is not needed when the front matter gives one.
std::optional<RenderedBody> CachedBodyIn(std::string_view existing, const CachedBody& entry,
                                         bool summaryNeeded);

// The one routine from a post to the text of its variable file: a value for
// each of `keys`, the run's keys, empty where the post has none, and the
// links to `neighbours` when the run writes a list.
// With `place`, the post's path, link and root too, and its neighbours'
// links lead to their addresses.
std::string PostText(const Post& post, const RenderedBody& rendered,
                     const std::vector<std::string>& keys, const Neighbours* neighbours,
                     const MdOptions& options, const PostPlace* place = nullptr);

// Tries every value of `post` that must fit a line, so that a post whose
// value is too long stops the run before any file is written.
void RequireOneLineValues(const Post& post, const MdOptions& options);

}  // namespace prsloom

#endif  // PRSLOOM_MD_POST_TEXT_H_
