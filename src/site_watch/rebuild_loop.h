// The rebuild loop of prsloom-watch and prsloom-serve (and so of
// prsloom-site's watch and serve): one settings routine, one report of a
// build, and one loop that waits for a change of an input and builds again,
// so that both programs print the same lines and end with the same statuses.
#ifndef PRSLOOM_SITE_WATCH_REBUILD_LOOP_H_
#define PRSLOOM_SITE_WATCH_REBUILD_LOOP_H_

#include <functional>
#include <string>
#include <vector>

#include "site_watch/companion_options.h"
#include "site_watch/site_build.h"

namespace prsloom {

// The settings of a build for a companion that rebuilds: prsloom and
// prsloom-md as found, prsloom's arguments, the site steps of `options`, and
// the log shown unless --quiet (quiet, a failure shows its line and
// explanation instead).
SiteBuildSettings RebuildSettings(const CompanionOptions& options,
                                  const std::vector<std::string>& prsloomArgs);

struct RebuildLoop {
  std::string Program;  // "prsloom-watch", the start of every line
  bool Quiet = false;
  int SettleMs = 50;       // a change is taken once the files stay still this long
  int MaxSettleMs = 1000;  // ... or once this long has passed
  // Called with the changed file's name before it is built again, and after
  // each build with the milliseconds it took; either may be empty.
  std::function<void(const std::string& changed)> Changed;
  std::function<void(const SiteBuild& build, const std::string& changed, long long ms)> Built;
};

// Tells what a build did or why it failed: on standard error a failure (and
// its report, unless the log was shown), on standard output each step's line
// when the build made a whole site and `loop.Quiet` is off.
void ReportBuild(const RebuildLoop& loop, const SiteBuildSettings& settings,
                 const SiteBuild& build);

// The exit status after stop signal N, as a shell reports it: 128+N.
int StoppedStatus();

// Watches what `*build` read and builds again after each change, until a stop
// signal comes (then returns 128+N). Returns 1, having said why, when the
// build named no input file to watch or the system refuses to watch. A change
// made while the build read a file, before the watch began, counts too.
int WatchAndRebuild(const RebuildLoop& loop, const SiteBuildSettings& settings, SiteInputs* inputs,
                    SiteBuild* build);

}  // namespace prsloom

#endif  // PRSLOOM_SITE_WATCH_REBUILD_LOOP_H_
