// prsloom-site check: reads the built output folder and the log of the build
// that made it, and reports every local link that names no file of the
// output or climbs above it, every #fragment that names no id of its page,
// template tags left in a page, every file that two pages of the run wrote,
// and with Orphans the pages that no other page links to. With External, the
// addresses of other sites are fetched (external_links.h) and those that are
// dead reported too, with the answers kept for a day (link_cache.h); the
// links to the site's own address are checked as local ones.
#ifndef PRSLOOM_SITE_SITE_CHECK_H_
#define PRSLOOM_SITE_SITE_CHECK_H_

#include <string>
#include <vector>

#include "site/external_links.h"

namespace prsloom {

struct CheckSettings {
  std::string OutDir = "out";
  std::string Log;  // the log of the build; "" when none was kept
  bool Orphans = false;
  bool External = false;  // fetch the http and https addresses of the pages
  bool Offline = false;   // with External: take the kept answers only, fetch nothing
  long long Now = 0;      // seconds since 1970, for the kept answers
  // With External: the site's own address (own_address.h). A link below it
  // names a file of the output, checked as a local link, never fetched.
  std::string SiteAddress;
  FetchSettings Fetch;
};

struct CheckReport {
  std::vector<std::string> Errors;  // "FILE:LINE:COLUMN: error: ...", by file and place
  int Pages = 0;                    // HTML pages read
  int Links = 0;                    // local links checked
  int External = 0;                 // distinct external addresses, with External
  int Kept = 0;                     // of them, answered from the kept answers
  int NotChecked = 0;               // of them, left unknown when Offline
};

CheckReport CheckSite(const CheckSettings& settings);

}  // namespace prsloom

#endif  // PRSLOOM_SITE_SITE_CHECK_H_
