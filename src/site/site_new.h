// prsloom-site new: a starting site in a new or empty folder, made from the
// bundled examples, with the output folder, a static/ folder and a README.
#ifndef PRSLOOM_SITE_SITE_NEW_H_
#define PRSLOOM_SITE_SITE_NEW_H_

#include <string>

namespace prsloom {

// Makes the blog in `folder` when `blog` is true, else the small site.
// Returns "" or why it made nothing: the folder holds files, or is a file.
// A failure while writing is reported with what was written so far left.
std::string NewSite(const std::string& folder, bool blog);

}  // namespace prsloom

#endif  // PRSLOOM_SITE_SITE_NEW_H_
