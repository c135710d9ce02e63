// prsloom-watch [--quiet] [--out DIR [--static DIR] [--clean]] [--]
// [ARGUMENTS...]: runs prsloom with the arguments, then watches every build
// script, variable file, list file and template that the run's log named (and
// prsloom-md's inputs, when the site has prsloom-md.args, and the static
// files), and runs again when one of them changes. Ctrl-C ends it.
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "site_watch/child_process.h"
#include "site_watch/companion_options.h"
#include "site_watch/file_watch.h"
#include "site_watch/site_build.h"
#include "site_watch/stop_signals.h"

namespace {

using namespace prsloom;

constexpr const char* Me = "prsloom-watch";
constexpr int SettleMs = 50;
constexpr int MaxSettleMs = 1000;

constexpr const char* Usage =
    "usage: prsloom-watch [--quiet] [--out DIR [--static DIR] [--clean] [--out-link]] [--]\n"
    "       [prsloom arguments...]\n"
    "Runs prsloom with the arguments, then again whenever one of the files its log\n"
    "named changes. --quiet prints only the lines about rebuilds and failures, not\n"
    "the log; --out copies the files of --static DIR (default static) into the\n"
    "output folder DIR after each build, and --clean removes what the build no\n"
    "longer makes; --out-link lets DIR be a symbolic link to the folder meant.\n"
    "--help and --version print this and the version.";

std::string Said(const std::string& text) { return std::string(Me) + ": " + text; }

// The exit status after a signal, as a shell reports it.
int StoppedStatus() { return 128 + StopSignal(); }

void ReportBuild(const SiteBuildSettings& settings, const SiteBuild& build, bool quiet) {
  if (!build.PrsloomRan || (build.Status == 0 && !build.Ok)) {
    WriteLine(STDERR_FILENO, Said(build.Report));
  } else if (build.Status != 0) {
    WriteLine(STDERR_FILENO, Said("prsloom ended with status " + std::to_string(build.Status)));
    if (quiet) WriteLine(STDERR_FILENO, build.Report);
  } else if (!quiet && !settings.OutDir.empty()) {
    for (const std::string& line : StepLines(settings, build)) WriteLine(STDOUT_FILENO, Said(line));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  CompanionOptions options;
  size_t at = 0;
  for (; at < args.size(); ++at) {
    if (args[at] == "--") {
      ++at;
      break;
    }
    std::string why;
    if (!TakeCompanionOption(args, &at, &options, &why)) break;
    if (!why.empty()) {
      WriteLine(STDERR_FILENO, Said(why + " (see prsloom-watch --help)"));
      return 1;
    }
  }
  if (options.Help) {
    WriteLine(STDOUT_FILENO, Usage);
    return 0;
  }
  if (options.Version) {
    WriteLine(STDOUT_FILENO, VersionLine(Me));
    return 0;
  }
  if (!InstallStopSignals(false)) {
    WriteLine(STDERR_FILENO, Said("cannot set up the signals"));
    return 1;
  }
  SiteBuildSettings settings;
  settings.Prsloom = FindProgram("PRSLOOM", "prsloom");
  settings.Markdown = FindProgram("PRSLOOM_MD", "prsloom-md");
  settings.Args.assign(args.begin() + static_cast<long>(at), args.end());
  settings.EchoLog = !options.Quiet;
  // Quiet, the log is not shown, so a failure shows its line and explanation.
  settings.Explain = options.Quiet;
  ApplySiteSteps(options, &settings);
  SiteInputs inputs;
  std::string changed;
  for (;;) {
    auto clock = std::chrono::steady_clock::now();
    SiteBuild build = BuildSite(settings, &inputs);
    if (StopSignal() != 0) return StoppedStatus();
    ReportBuild(settings, build, options.Quiet);
    if (build.Ok && !changed.empty() && options.Quiet)
      WriteLine(STDOUT_FILENO,
                Said("built again in " + std::to_string(MillisecondsSince(clock)) + " ms"));
    WatchSet watch = WatchSetOf(inputs);
    if (watch.Files.empty()) {
      WriteLine(STDERR_FILENO, Said("the run named no input file to watch"));
      return 1;
    }
    if (!options.Quiet)
      WriteLine(STDOUT_FILENO,
                Said("watching " + std::to_string(watch.Files.size()) + " files; Ctrl-C ends"));
    // A change made while prsloom ran, or before the folders are watched,
    // needs no event.
    WaitResult wait = WaitForChange(watch, StopWakeFd(), SettleMs, MaxSettleMs,
                                    [&] { return ChangedDuringBuild(inputs, build); });
    if (!wait.Error.empty()) {
      WriteLine(STDERR_FILENO, Said(wait.Error));
      return 1;
    }
    if (wait.Changed.empty()) return StopSignal() != 0 ? StoppedStatus() : 1;
    changed = wait.Changed;
    WriteLine(STDOUT_FILENO, Said(changed + " changed"));
  }
}
