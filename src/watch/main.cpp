// prsloom-watch [--quiet] [--out DIR [--static DIR] [--clean] [--images WIDTHS]] [ARGUMENTS...]
// [-- PRSLOOM OPTIONS...]: runs prsloom with the arguments, then watches every build
// script, variable file, list file and template that the run's log named (and
// prsloom-md's inputs, when the site has prsloom-md.args, and the static
// files), and runs again when one of them changes. Ctrl-C ends it.
#include <unistd.h>

#include <string>
#include <vector>

#include "site_watch/child_process.h"
#include "site_watch/companion_options.h"
#include "site_watch/image_step.h"
#include "site_watch/rebuild_loop.h"
#include "site_watch/site_build.h"
#include "site_watch/stop_signals.h"

namespace {

using namespace prsloom;

// Turns the command line into build settings, makes a first build, and hands its result and the
// inputs it gathered to the watch loop, whose exit status becomes the program's. The settings and
// the loop's callbacks stay in main's frame, so they outlive each rebuild. Messages carry the
// program's name, except the usage and version texts.
constexpr const char* Me = "prsloom-watch";
constexpr int SettleMs = 50;
constexpr int MaxSettleMs = 1000;

constexpr const char* Usage =
    "usage: prsloom-watch [--quiet] [--out DIR [--static DIR] [--clean] [--out-link]\n"
    "       [--images WIDTHS]] [prsloom arguments...] [-- prsloom options...]\n"
    "Runs prsloom with the arguments, then again whenever one of the files its log\n"
    "named changes. --quiet prints only the lines about rebuilds and failures, not\n"
    "the log; --out copies the files of --static DIR (default static) into the\n"
    "output folder DIR after each build, and --clean removes what the build no\n"
    "longer makes; --out-link lets DIR be a symbolic link to the folder meant;\n"
    "--images 480,960 makes resized copies of the static images before each\n"
    "build, as prsloom-site build --images does.\n"
    "prsloom's own options (such as -c1) go after --. --help and --version print\n"
    "this and the version.";

// For example, "a.mak changed" becomes "prsloom-watch: a.mak changed".
std::string Said(const std::string& text) { return std::string(Me) + ": " + text; }

}  // namespace

int main(int argc, char** argv) {
  CompanionOptions options;
  std::vector<std::string> prsloomArgs;
  OwnOption images = [&options](const std::vector<std::string>& args, size_t* at, std::string* why) {
    return TakeImagesOption(args, at, &options, why);
  };
  // The range starts at argv + 1 to leave out the program's name. An empty result means the line
  // was understood; otherwise it holds the reason, and status 2 sets a bad command line apart from
  // the 1 of a failed signal setup.
  std::string why = ParseCompanionLine({argv + 1, argv + argc}, &options, images, &prsloomArgs);
  if (!why.empty()) {
    WriteLine(STDERR_FILENO, Said(why + " (see prsloom-watch --help)"));
    return 2;
  }
  if (options.Help) {
    WriteLine(STDOUT_FILENO, Usage);
    return 0;
  }
  if (options.Version) {
    WriteLine(STDOUT_FILENO, VersionLine(Me));
    return 0;
  }
  // Must come before the first build, so that a stop request during that build is seen by the
  // StopSignal check after it.
  if (!InstallStopSignals(false)) {
    WriteLine(STDERR_FILENO, Said("cannot set up the signals"));
    return 1;
  }
  SiteBuildSettings settings = RebuildSettings(options, prsloomArgs);
  if (!options.ImageWidths.empty()) AddImageStep(options.ImageWidths, Me, &settings);
  RebuildLoop loop;
  loop.Program = Me;
  loop.Quiet = options.Quiet;
  loop.SettleMs = SettleMs;
  loop.MaxSettleMs = MaxSettleMs;
  loop.Changed = [](const std::string& changed) {
    WriteLine(STDOUT_FILENO, Said(changed + " changed"));
  };
  // Prints only for a good rebuild under --quiet; a failed one gets no line from here.
  loop.Built = [&](const SiteBuild& build, const std::string&, long long ms) {
    if (build.Ok && options.Quiet)
      WriteLine(STDOUT_FILENO, Said("built again in " + std::to_string(ms) + " ms"));
  };
  SiteInputs inputs;
  SiteBuild build = BuildSite(settings, &inputs);
  // A build cut short by a stop is neither reported nor watched.
  if (StopSignal() != 0) return StoppedStatus();
  ReportBuild(loop, settings, build);
  // Reached even when the first build failed, since build.Ok is not tested here.
  return WatchAndRebuild(loop, settings, &inputs, &build);
}
