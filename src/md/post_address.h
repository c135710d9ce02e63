// A post's place among the pages: the address that --permalink or its own
// "permalink:" or "url:" gives, and the old addresses of its "aliases:" or
// "redirect_from:", each to get a redirect page.
#ifndef PRSLOOM_MD_POST_ADDRESS_H_
#define PRSLOOM_MD_POST_ADDRESS_H_

#include <string>
#include <vector>

#include "md/addresses.h"
#include "md/md_options.h"
#include "md/post_store.h"

namespace prsloom {

struct PostPlace {
  Address Where;
  std::vector<Address> Aliases;
};

// The place of `post`. Without a pattern a post goes to SLUG.html; a post
// kept out of the lists without a date goes by its slug alone. Stops
// with "FILE:LINE: ..." for a pattern or an alias that gives no safe address,
// and a date that cannot be read. A front-matter key "path", "link" or "root"
// is named in a warning on standard error: the run writes those itself.
PostPlace PlaceOfPost(const Post& post, const MdOptions& options);

}  // namespace prsloom

#endif  // PRSLOOM_MD_POST_ADDRESS_H_
