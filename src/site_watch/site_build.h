// One build of a site as the companions make it: prsloom-md first when the
// folder holds prsloom-md.args, then prsloom with the user's arguments; and
// the set of files whose change calls for the next build.
#ifndef PRSLOOM_SITE_WATCH_SITE_BUILD_H_
#define PRSLOOM_SITE_WATCH_SITE_BUILD_H_

#include <time.h>

#include <string>
#include <string_view>
#include <vector>

#include "site_watch/child_process.h"
#include "site_watch/file_watch.h"

namespace prsloom {

// The arguments file that makes prsloom-md part of a site.
inline constexpr const char* MarkdownArgsFile = "prsloom-md.args";

struct SiteBuildSettings {
  std::string Prsloom;            // the program to run, from FindProgram
  std::string Markdown;           // prsloom-md, from FindProgram
  std::vector<std::string> Args;  // prsloom's arguments, as given
  bool EchoLog = false;           // the log and prsloom-md's output reach our output
  bool Explain = false;           // prsloom runs with PRSLOOM_EXPLAIN=1, standard error kept
};

// What the builds so far have named: the inputs of the last run of prsloom
// and of the last listing of prsloom-md's inputs. A build that stops before a
// step keeps what the step named the last time.
struct SiteInputs {
  std::vector<std::string> Inputs;
  std::vector<std::string> MarkdownInputs;
  bool MarkdownUsed = false;
};

struct SiteBuild {
  bool Ok = false;
  bool PrsloomRan = false;
  int Status = 0;              // prsloom's exit status, when it ran
  std::string Log;             // prsloom's standard output
  std::string Report;          // when not Ok: the error line and what explains it, for people
  timespec MarkdownStarted{};  // when prsloom-md began converting
  timespec PrsloomStarted{};   // when prsloom began, after prsloom-md wrote its files
};

// Runs one build and updates `inputs`. Never stops the companion: every
// failure, of a child or of starting one, is in the result.
SiteBuild BuildSite(const SiteBuildSettings& settings, SiteInputs* inputs);

// The files whose change calls for the next build; prsloom-md's inputs count
// with every new file of the same ending in their folders.
WatchSet WatchSetOf(const SiteInputs& inputs);

// The first input written while the build read it, or "": prsloom-md's inputs
// count from the start of the conversion, prsloom's from the start of its run,
// so that the files prsloom-md writes for prsloom start no build.
std::string ChangedDuringBuild(const SiteInputs& inputs, const SiteBuild& build);

// Writes `line` and LF to the descriptor, unbuffered; failures are ignored.
void WriteLine(int fd, std::string_view line);

}  // namespace prsloom

#endif  // PRSLOOM_SITE_WATCH_SITE_BUILD_H_
