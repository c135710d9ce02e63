// One build of a site as the companions make it: prsloom-md first when the
// folder holds prsloom-md.args, then prsloom with the user's arguments, then,
// for a whole site, the static files and the clean of the output folder; and
// the set of files whose change calls for the next build. prsloom-site,
// prsloom-watch and prsloom-serve all build through BuildSite.
#ifndef PRSLOOM_SITE_WATCH_SITE_BUILD_H_
#define PRSLOOM_SITE_WATCH_SITE_BUILD_H_

#include <time.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/shown_text.h"
#include "site_watch/child_process.h"
#include "site_watch/file_watch.h"

namespace prsloom {

// The arguments file that makes prsloom-md part of a site.
inline constexpr const char* MarkdownArgsFile = "prsloom-md.args";

// The log of the last good build of a whole site, which prsloom-site check reads.
inline constexpr const char* SiteLogFile = ".prsloom-site.log";

struct SiteBuild;

struct SiteBuildSettings {
  std::string Prsloom;            // the program to run, from FindProgram
  std::string Markdown;           // prsloom-md, from FindProgram
  std::vector<std::string> Args;  // prsloom's arguments, as given
  bool EchoLog = false;           // the log and prsloom-md's output reach our output
  bool Explain = false;           // prsloom runs with PRSLOOM_EXPLAIN=1, standard error kept
  // With no Args and an all.mak of parts (site_watch/script_parts.h), the
  // runs of prsloom at once, one a part; 0 is one per core. The log and the
  // pages are the same whatever the number.
  unsigned Jobs = 0;
  // The steps of a whole site, taken when OutDir is set: before anything
  // runs, OutDir judged and held open, and the links and multi-linked files
  // in it refused (removed with Clean); after prsloom, the files of StaticDir
  // copied into OutDir, then with Clean the files of OutDir that the build
  // did not make removed (only listed with DryRun), and the log kept in
  // SiteLogFile. With OutLink, OutDir may be a link to the folder meant.
  std::string OutDir;
  std::string StaticDir = "static";
  bool Clean = false;
  bool DryRun = false;
  bool OutLink = false;
  // A step of the whole site taken before prsloom-md, with the output folder
  // held open (prsloom-site's images): it sets the build's EarlyLine and
  // KeptFiles and returns "" or the report of a failure. MarkdownArgs go
  // before prsloom-md's own arguments when it converts.
  std::function<std::string(int outFd, SiteBuild* build)> EarlyStep;
  std::vector<std::string> MarkdownArgs;
};

// What the builds so far have named: the inputs of the last run of prsloom
// and of the last listing of prsloom-md's inputs. A build that stops before a
// step keeps what the step named the last time.
struct SiteInputs {
  std::vector<std::string> Inputs;
  std::vector<std::string> MarkdownInputs;
  bool MarkdownUsed = false;
  std::vector<std::string> StaticFiles;    // the files of the static folder at the last build
  std::vector<std::string> StaticFolders;  // the static folder and the folders below it
  std::vector<std::string> DataFiles;      // the data files of data/ at the last build
};

struct SiteBuild {
  bool Ok = false;
  bool PrsloomRan = false;
  int Status = 0;              // prsloom's exit status, when it ran
  std::string Log;             // prsloom's standard output
  std::string Report;          // when not Ok: the error line and what explains it, for people
  timespec DataStarted{};      // when the data files began to be read
  int DataConverted = 0;       // data files made into lists, by the data step
  timespec MarkdownStarted{};  // when prsloom-md began converting
  timespec PrsloomStarted{};   // when prsloom began, after prsloom-md wrote its files
  timespec StaticStarted{};    // when the static files began to be read
  bool MarkdownRan = false;
  std::vector<std::string> Pages;    // the pages that the log names, once each
  bool SiteSteps = false;            // the static step ran (OutDir was set and prsloom ended well)
  int Copied = 0;                    // static files written
  int Unchanged = 0;                 // static files whose bytes were in place already
  bool Cleaned = false;              // the clean step ran
  bool DryRun = false;               // the clean only listed what it would remove
  std::vector<std::string> Removed;  // what the clean removed, or would remove on a dry run
  std::string EarlyLine;                // the line of the EarlyStep, when it took one
  std::vector<std::string> KeptFiles;  // normal paths that the EarlyStep made, kept by the clean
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

// The line for each step that the build took ("prsloom: 7 pages made", ...),
// in order, and the summary with the time the build took.
std::vector<std::string> StepLines(const SiteBuildSettings& settings, const SiteBuild& build);
std::string SummaryLine(const SiteBuild& build, long long milliseconds);

// The whole milliseconds since `start`, for the lines that say how long a build took.
long long MillisecondsSince(std::chrono::steady_clock::time_point start);

// Writes `line` and LF to the descriptor, unbuffered; failures are ignored.
void WriteLine(int fd, std::string_view line);

}  // namespace prsloom

#endif  // PRSLOOM_SITE_WATCH_SITE_BUILD_H_
