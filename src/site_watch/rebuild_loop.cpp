/*
 * Rebuilds a site whenever one of its inputs changes. A first build must already have filled the
 * inputs and the result handed to the loop; each round derives a watch set from them, waits, then
 * overwrites both with the next build. A failed build is reported and the loop goes on, so a later
 * edit can put it right.
 */
#include "site_watch/rebuild_loop.h"

#include <unistd.h>

#include <chrono>

#include "site_watch/child_process.h"
#include "site_watch/file_watch.h"
#include "site_watch/stop_signals.h"

namespace prsloom {

SiteBuildSettings RebuildSettings(const CompanionOptions& options,
                                  const std::vector<std::string>& prsloomArgs) {
  SiteBuildSettings settings;
  settings.Prsloom = FindProgram("PRSLOOM", "prsloom");
  settings.Markdown = FindProgram("PRSLOOM_MD", "prsloom-md");
  settings.Args = prsloomArgs;
  settings.EchoLog = !options.Quiet;
  settings.Explain = options.Quiet;
  ApplySiteSteps(options, &settings);
  return settings;
}

void ReportBuild(const RebuildLoop& loop, const SiteBuildSettings& settings,
                 const SiteBuild& build) {
  const std::string me = loop.Program + ": ";
  // Status 0 without Ok means prsloom succeeded but a later site step failed, so Report alone
  // holds the reason.
  if (!build.PrsloomRan || (build.Status == 0 && !build.Ok)) {
    WriteLine(STDERR_FILENO, me + build.Report);
  } else if (build.Status != 0) {
    WriteLine(STDERR_FILENO, me + "prsloom ended with status " + std::to_string(build.Status));
    if (!settings.EchoLog) WriteLine(STDERR_FILENO, build.Report);
  } else if (!loop.Quiet && !settings.OutDir.empty()) {
    for (const std::string& line : StepLines(settings, build)) WriteLine(STDOUT_FILENO, me + line);
  }
}

// Signal 2 gives 130; with no signal pending this would give 128, so callers test StopSignal()
// first.
int StoppedStatus() { return 128 + StopSignal(); }

int WatchAndRebuild(const RebuildLoop& loop, const SiteBuildSettings& settings, SiteInputs* inputs,
                    SiteBuild* build) {
  const std::string me = loop.Program + ": ";
  for (;;) {
    if (StopSignal() != 0) return StoppedStatus();
    // Derived anew each round, since a build may find other inputs. One that fails before prsloom
    // runs leaves the earlier Inputs in place, so those files stay watched.
    WatchSet watch = WatchSetOf(*inputs);
    if (watch.Files.empty()) {
      WriteLine(STDERR_FILENO, me + "the run named no input file to watch");
      return 1;
    }
    if (!loop.Quiet)
      WriteLine(STDOUT_FILENO,
                me + "watching " + std::to_string(watch.Files.size()) + " files; Ctrl-C ends");
    // A change made while the build read a file, or before the folders are
    // watched, needs no event.
    WaitResult wait = WaitForChange(watch, StopWakeFd(), loop.SettleMs, loop.MaxSettleMs,
                                    [&] { return ChangedDuringBuild(*inputs, *build); });
    if (!wait.Error.empty()) {
      WriteLine(STDERR_FILENO, me + wait.Error);
      return 1;
    }
    if (wait.Changed.empty()) return StopSignal() != 0 ? StoppedStatus() : 1;
    const std::string changed = wait.Changed;
    if (loop.Changed) loop.Changed(changed);
    const auto clock = std::chrono::steady_clock::now();
    *build = BuildSite(settings, inputs);
    // Tested before reporting, so a build cut short by the stop is not shown as a failure.
    if (StopSignal() != 0) return StoppedStatus();
    ReportBuild(loop, settings, *build);
    if (loop.Built) loop.Built(*build, changed, MillisecondsSince(clock));
  }
}

}  // namespace prsloom
