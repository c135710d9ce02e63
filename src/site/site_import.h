// prsloom-site import SRC DIR: a Jekyll or Hugo site becomes a blog made from
// the starter blog, with the source's posts, drafts, pages and static files,
// its site values, its address pattern and its taxonomies; template tags
// rewritten once, the others listed; old addresses kept, or redirected.
#ifndef PRSLOOM_SITE_SITE_IMPORT_H_
#define PRSLOOM_SITE_SITE_IMPORT_H_

#include <string>
#include <vector>

namespace prsloom {

struct ImportResult {
  bool Ok = false;                 // the blog was made; Lines say what came over and what did not
  std::vector<std::string> Lines;  // the report, also kept in the blog as import-report.txt
  std::vector<std::string> Problems;  // what failed: "FILE: reason", for standard error
};

// Imports the site in the folder `source` into `folder`, which must be new or
// empty. Nothing is written outside `folder`, and nothing through a link.
ImportResult ImportSite(const std::string& source, const std::string& folder);

}  // namespace prsloom

#endif  // PRSLOOM_SITE_SITE_IMPORT_H_
