// prsloom-site new: a starting site in a new or empty folder, made from the
// bundled examples, with the output folder, a static/ folder and a README.
#ifndef PRSLOOM_SITE_SITE_NEW_H_
#define PRSLOOM_SITE_SITE_NEW_H_

#include <string>

#include "base/status.h"

namespace prsloom {

// Makes the blog in `folder` when `blog` is true, else the small site. A
// folder that is not taken, having made nothing, is a failure to "take" it
// for ENOTDIR (it is a file) or ENOTEMPTY (it holds files). A failure while
// writing names the file, with what was written so far left.
Status NewSite(const std::string& folder, bool blog);

}  // namespace prsloom

#endif  // PRSLOOM_SITE_SITE_NEW_H_
