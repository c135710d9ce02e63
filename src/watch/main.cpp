// prsloom-watch [ARGUMENTS...]: runs prsloom with the arguments, then watches
// every build script, variable file, list file and template that the run's log
// named (and prsloom-md's inputs, when the site has prsloom-md.args), and runs
// again when one of them changes. Ctrl-C ends it.
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "site_watch/child_process.h"
#include "site_watch/file_watch.h"
#include "site_watch/site_build.h"
#include "site_watch/stop_signals.h"

namespace {

using namespace prsloom;

constexpr const char* Me = "prsloom-watch";
constexpr int SettleMs = 50;
constexpr int MaxSettleMs = 1000;

std::string Said(const std::string& text) { return std::string(Me) + ": " + text; }

// The exit status after a signal, as a shell reports it.
int StoppedStatus() { return 128 + StopSignal(); }

}  // namespace

int main(int argc, char** argv) {
  if (!InstallStopSignals(false)) {
    WriteLine(STDERR_FILENO, Said("cannot set up the signals"));
    return 1;
  }
  SiteBuildSettings settings;
  settings.Prsloom = FindProgram("PRSLOOM", "prsloom");
  settings.Markdown = FindProgram("PRSLOOM_MD", "prsloom-md");
  settings.Args.assign(argv + 1, argv + argc);
  settings.EchoLog = true;
  SiteInputs inputs;
  for (;;) {
    SiteBuild build = BuildSite(settings, &inputs);
    if (StopSignal() != 0) return StoppedStatus();
    if (!build.PrsloomRan) {
      WriteLine(STDERR_FILENO, Said(build.Report));
    } else if (build.Status != 0) {
      WriteLine(STDERR_FILENO, Said("prsloom ended with status " + std::to_string(build.Status)));
    }
    WatchSet watch = WatchSetOf(inputs);
    if (watch.Files.empty()) {
      WriteLine(STDERR_FILENO, Said("the run named no input file to watch"));
      return 1;
    }
    WriteLine(STDOUT_FILENO,
              Said("watching " + std::to_string(watch.Files.size()) + " files; Ctrl-C ends"));
    // A change made while prsloom ran needs no event.
    std::string changed = ChangedDuringBuild(inputs, build);
    if (changed.empty()) {
      WaitResult wait = WaitForChange(watch, StopWakeFd(), SettleMs, MaxSettleMs);
      if (!wait.Error.empty()) {
        WriteLine(STDERR_FILENO, Said(wait.Error));
        return 1;
      }
      if (wait.Changed.empty()) return StopSignal() != 0 ? StoppedStatus() : 1;
      changed = wait.Changed;
    }
    WriteLine(STDOUT_FILENO, Said(changed + " changed"));
  }
}
