// prsloom-site VERB [options] [-- prsloom arguments]: one command for a whole
// site. It drives the other programs (prsloom-md, prsloom, prsloom-serve,
// prsloom-watch) as children and reads what they print; every build goes
// through BuildSite (site_watch/site_build.h), as the others' builds do.
#ifndef PRSLOOM_SITE_SITE_PROGRAM_H_
#define PRSLOOM_SITE_SITE_PROGRAM_H_

#include <string>
#include <vector>

namespace prsloom {

// Runs the verb that `args` (without the program's name) names; returns the
// exit status. serve and watch replace the process with the program they run.
int RunSiteProgram(const std::vector<std::string>& args);

}  // namespace prsloom

#endif  // PRSLOOM_SITE_SITE_PROGRAM_H_
