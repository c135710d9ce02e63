// prsloom-site check: reads the built output folder and the log of the build
// that made it, and reports every local link that names no file of the
// output or climbs above it, every #fragment that names no id of its page,
// template tags left in a page, every file that two pages of the run wrote,
// and with Orphans the pages that no other page links to. External links are
// not fetched.
#ifndef PRSLOOM_SITE_SITE_CHECK_H_
#define PRSLOOM_SITE_SITE_CHECK_H_

#include <string>
#include <vector>

namespace prsloom {

struct CheckSettings {
  std::string OutDir = "out";
  std::string Log;  // the log of the build; "" when none was kept
  bool Orphans = false;
};

struct CheckReport {
  std::vector<std::string> Errors;  // "FILE:LINE:COLUMN: error: ...", by file and place
  int Pages = 0;                    // HTML pages read
  int Links = 0;                    // local links checked
};

CheckReport CheckSite(const CheckSettings& settings);

}  // namespace prsloom

#endif  // PRSLOOM_SITE_SITE_CHECK_H_
