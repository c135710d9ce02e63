#include "site_watch/site_build.h"

#include <errno.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>

#include "base/ascii_text.h"
#include "base/confined_tree.h"
#include "base/file_read.h"
#include "base/file_write.h"
#include "base/path_names.h"
#include "site_watch/data_step.h"
#include "site_watch/log_inputs.h"
#include "site_watch/output_folder.h"
#include "site_watch/script_parts.h"
#include "site_watch/site_files.h"
#include "site_watch/stop_signals.h"

namespace prsloom {
namespace {

void WriteAllOut(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(written));
  }
}

// Blank lines are dropped and a last line without LF still counts: "a\r\n\nb" gives "a" and "b".
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) lines.emplace_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::string TrimEnd(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

std::string CannotRun(const std::string& program, const ChildResult& run) {
  return "cannot run " + program + ": " + run.StartError;
}

// The report of a failed run of prsloom-md: its standard error, else how it
// ended; a signal is said either way, as the error may not say it.
std::string MarkdownFailure(const std::string& what, const ChildResult& run) {
  std::string report = TrimEnd(run.Err);
  if (report.empty() || run.Signal != 0)
    report = what + " " + HowItEnded(run) + (report.empty() ? "" : "\n" + report);
  return report;
}

// Asks prsloom-md for its inputs, then converts; returns the report of a
// failure, or "". The inputs come first, so that a post that fails to
// convert is watched already.
std::string ConvertMarkdown(const SiteBuildSettings& settings, SiteInputs* inputs) {
  const std::string argsRef = std::string("@") + MarkdownArgsFile;
  ChildSettings child;
  child.CaptureErr = true;
  ChildResult listing = RunChild(settings.Markdown, {"--inputs", argsRef}, child);
  if (!listing.Started) return CannotRun(settings.Markdown, listing);
  if (listing.Status != 0) return MarkdownFailure("prsloom-md --inputs", listing);
  inputs->MarkdownInputs = SplitLines(listing.Out);

  child.EchoOut = settings.EchoLog;
  std::vector<std::string> args = settings.MarkdownArgs;
  args.push_back(argsRef);
  ChildResult convert = RunChild(settings.Markdown, args, child);
  if (!convert.Started) return CannotRun(settings.Markdown, convert);
  if (convert.Status != 0) return MarkdownFailure("prsloom-md", convert);
  if (!convert.Err.empty()) WriteLine(STDERR_FILENO, TrimEnd(convert.Err));
  return std::string();
}

// The files that prsloom-md copied from page bundles next to their pages are
// made by the build as much as the pages: it names them, one a line, in this
// list in the output folder (md/bundle_files.h).
void AddBundleFiles(int outFd, const std::string& outDir, std::set<std::string>* keep) {
  HeldFd list(OpenBeneath(outFd, ".prsloom-md-bundle-files", BeneathHow{}));
  if (list.Fd < 0) return;
  std::string bytes;
  char piece[4096];
  ssize_t got = 0;
  while ((got = read(list.Fd, piece, sizeof piece)) > 0) bytes.append(piece, static_cast<size_t>(got));
  for (std::size_t start = 0; start < bytes.size();) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    if (end > start) keep->insert(NormalPath(outDir + "/" + bytes.substr(start, end - start)));
    start = end + 1;
  }
}

// Keeps the log of a good build for prsloom-site check; a failure to keep it
// fails the build, which would otherwise leave check reading an older one.
std::string RecordLog(const std::string& log) {
  const Result<bool> kept = ReplaceFile(SiteLogFile, log);
  return kept.Ok() ? std::string() : "cannot keep the log: " + kept.Failure.NameAndReason();
}

// The static files and the clean, after a good run of prsloom; returns "" or
// the report of a failure. `outFd` is the output folder, held since the build began.
std::string TakeSiteSteps(const SiteBuildSettings& settings, int outFd, SiteInputs* inputs,
                          SiteBuild* build) {
  build->StaticStarted = NextFileClockTick();
  StaticFiles found = ListStaticFiles(settings.StaticDir);
  inputs->StaticFiles = found.Files;
  inputs->StaticFolders = found.Folders;
  // A folder of static files that cannot be read may hide files of an
  // earlier copy: nothing is copied, and the clean would remove them.
  if (!found.Error.empty()) return found.Error;
  std::set<std::string> keep;
  std::vector<std::string> pages;
  const std::string unread = ExactPagesMade(build->Log, &pages);
  if (!unread.empty() && settings.Clean)
    return unread + "; --clean removes nothing on a log that it cannot read exactly";
  if (!unread.empty()) pages = build->Pages;
  for (const std::string& page : pages) keep.insert(NormalPath(page));
  StaticCopy copy = CopyStaticFiles(settings.StaticDir, outFd, settings.OutDir, found.Files, keep);
  build->SiteSteps = true;
  build->Copied = copy.Copied;
  build->Unchanged = copy.Unchanged;
  if (!copy.Failures.empty()) return FailureLines(copy.Failures);
  if (settings.Clean) {
    keep.insert(copy.Made.begin(), copy.Made.end());
    keep.insert(build->KeptFiles.begin(), build->KeptFiles.end());
    AddBundleFiles(outFd, settings.OutDir, &keep);
    CleanResult clean = CleanOutput(outFd, settings.OutDir, keep, settings.DryRun);
    build->Cleaned = true;
    build->Removed.insert(build->Removed.end(), clean.Removed.begin(), clean.Removed.end());
    if (!clean.Error.empty()) return clean.Error;
  }
  return RecordLog(build->Log);
}

// Judges and opens the output folder, then clears it of what a page must not
// be written through; returns "" or the report of what stands in the way.
std::string PrepareOutput(const SiteBuildSettings& settings, HeldFd* outFd, SiteBuild* build) {
  OutputRules rules;
  rules.OutDir = settings.OutDir;
  rules.StaticDir = settings.StaticDir;
  rules.OutLink = settings.OutLink;
  rules.Clean = settings.Clean;
  Result<HeldFd> opened = OpenOutputFolder(rules);
  if (!opened.Ok()) return opened.Failure.Reason;
  *outFd = std::move(opened.Value);
  EntryCheck check = CheckOutputEntries(outFd->Fd, settings.OutDir, settings.Clean && !settings.DryRun);
  build->Removed = std::move(check.Removed);
  if (!build->Removed.empty()) build->Cleaned = true;
  return check.Error;
}

unsigned CoresAvailable() {
  cpu_set_t cores;
  if (sched_getaffinity(0, sizeof cores, &cores) != 0) return 1;
  const int count = CPU_COUNT(&cores);
  return count > 0 ? static_cast<unsigned>(count) : 1;
}

// Runs prsloom as asked: the parts of all.mak side by side when it has parts
// and prsloom is given no argument, else one run.
ChildResult RunPrsloom(const SiteBuildSettings& settings, const ChildSettings& child) {
  const unsigned jobs = settings.Jobs != 0 ? settings.Jobs : CoresAvailable();
  if (settings.Args.empty() && jobs > 1) {
    const std::string script = "all.mak";  // what prsloom runs when given no script
    const std::vector<std::string> parts = ScriptParts(script);
    if (!parts.empty()) {
      ChildSettings each = child;
      each.EchoOut = false;  // the parts' logs are shown once joined
      ChildResult run = RunScriptParts(settings.Prsloom, script, parts, jobs, each);
      if (child.EchoOut) WriteAllOut(run.Out);
      return run;
    }
  }
  return RunChild(settings.Prsloom, settings.Args, child);
}

// True for a page bundle's post, as prsloom-md takes it: "index" with a
// Markdown ending, in a folder of its own.
bool IsBundlePostName(const std::string& name) {
  const size_t slash = name.rfind('/');
  if (slash == std::string::npos) return false;
  const std::string base = LowerAscii(name.substr(slash + 1));
  for (const char* post : {"index.md", "index.markdown", "index.mdown", "index.mkd", "index.mkdn"}) {
    if (base == post) return true;
  }
  return false;
}

// prsloom-md's inputs, each with every new file of the same ending in its
// folder, and a page bundle's other files (its pictures) with its post.
void WatchPosts(const SiteInputs& inputs, WatchSet* watch) {
  AddWatchedFile(watch, MarkdownArgsFile);
  for (const std::string& name : inputs.MarkdownInputs) {
    AddWatchedFileAndSiblings(watch, name);
    if (IsBundlePostName(name)) AddWatchedFolder(watch, name.substr(0, name.rfind('/')));
  }
}

void WatchStaticFiles(const SiteInputs& inputs, WatchSet* watch) {
  for (const std::string& folder : inputs.StaticFolders) AddWatchedFolder(watch, folder);
  for (const std::string& name : inputs.StaticFiles) AddWatchedFile(watch, name);
}

// The data files, and every new file that the data step would read in the
// data folder or beside one of them, whatever its ending.
void WatchDataFiles(const SiteInputs& inputs, WatchSet* watch) {
  std::set<std::string> folders;
  if (KindOfPath(DataFolder) == PathKind::Folder) folders.insert(std::string(DataFolder) + "/");
  for (const std::string& name : inputs.DataFiles) {
    AddWatchedFile(watch, name);
    if (watch->Folders.count(name.substr(0, name.rfind('/') + 1)) != 0)
      folders.insert(name.substr(0, name.rfind('/') + 1));
  }
  for (const std::string& folder : folders) {
    watch->Folders.insert(folder);
    for (const char* ending : {".json", ".yaml", ".yml", ".toml", ".csv"})
      watch->NewFileEndings[folder].insert(ending);
  }
}

// Zero takes the plural: "0 files", "1 file", "2 files".
std::string Counted(size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

SiteBuild BuildSite(const SiteBuildSettings& settings, SiteInputs* inputs) {
  SiteBuild build;
  build.DryRun = settings.DryRun;
  HeldFd outFd;
  if (!settings.OutDir.empty()) {
    build.Report = PrepareOutput(settings, &outFd, &build);
    if (!build.Report.empty()) return build;
    if (settings.EarlyStep) {
      build.Report = settings.EarlyStep(outFd.Fd, &build);
      if (!build.Report.empty()) return build;
    }
  }
  // The data files (data_step.h) become lists before prsloom-md runs; what
  // the step writes is older than the next stamp, and starts no build.
  build.DataStarted = NextFileClockTick();
  DataStep data = RunDataStep(settings.Markdown);
  inputs->DataFiles = std::move(data.Files);
  if (!data.Error.empty()) {
    build.Report = data.Error;
    return build;
  }
  build.DataConverted = static_cast<int>(inputs->DataFiles.size());
  build.MarkdownStarted = build.DataConverted == 0 ? build.DataStarted : NextFileClockTick();
  build.PrsloomStarted = build.MarkdownStarted;
  inputs->MarkdownUsed = KindOfPath(MarkdownArgsFile) == PathKind::File;
  if (inputs->MarkdownUsed) {
    build.Report = ConvertMarkdown(settings, inputs);
    if (!build.Report.empty()) return build;
    build.MarkdownRan = true;
  }
  // The files prsloom-md wrote are older than the stamp, so they start no
  // build of their own.
  if (build.MarkdownRan) build.PrsloomStarted = NextFileClockTick();
  ChildSettings child;
  child.EchoOut = settings.EchoLog;
  child.CaptureErr = settings.Explain;
  ChildResult run = RunPrsloom(settings, child);
  // Explanations cost prsloom a third of its run, so they are asked for only
  // when there is a failure to explain: prsloom runs again with them, over
  // the same files, to the same failure, and that run is the build's. A
  // prsloom ended by a signal, or by a stop of ours, is not run again.
  if (settings.Explain && run.Started && run.Status != 0 && run.Signal == 0 && StopSignal() == 0) {
    child.EchoOut = false;  // its log was shown once
    child.ExtraEnv.push_back("PRSLOOM_EXPLAIN=1");
    run = RunPrsloom(settings, child);
  }
  if (!run.Started) {
    build.Report = CannotRun(settings.Prsloom, run);
    return build;
  }
  build.PrsloomRan = true;
  build.Status = run.Status;
  build.Log = std::move(run.Out);
  inputs->Inputs = LogInputs(build.Log);
  if (!ExactPagesMade(build.Log, &build.Pages).empty()) build.Pages = PagesMade(build.Log);
  build.Ok = run.Status == 0;
  if (!build.Ok) {
    build.Report = LastLogLine(build.Log);
    // A signal (the OOM killer's, say) cuts the log short: its last line is
    // where prsloom was, not why it stopped.
    if (run.Signal != 0)
      build.Report = "prsloom " + HowItEnded(run) +
                     (build.Report.empty() ? "" : "; the last line of its log: " + build.Report);
    std::string explanation = TrimEnd(run.Err);
    if (!explanation.empty()) build.Report += (build.Report.empty() ? "" : "\n") + explanation;
    if (build.Report.empty()) build.Report = "prsloom " + HowItEnded(run);
    return build;
  }
  if (!run.Err.empty()) WriteLine(STDERR_FILENO, TrimEnd(run.Err));
  if (!settings.OutDir.empty()) {
    build.Report = TakeSiteSteps(settings, outFd.Fd, inputs, &build);
    build.Ok = build.Report.empty();
  }
  return build;
}

std::vector<std::string> StepLines(const SiteBuildSettings& settings, const SiteBuild& build) {
  std::vector<std::string> lines;
  if (!build.EarlyLine.empty()) lines.push_back(build.EarlyLine);
  if (build.DataConverted > 0)
    lines.push_back("data: " + Counted(static_cast<size_t>(build.DataConverted), "file", "files") +
                    " of " + std::string(DataFolder) + " made into lists by prsloom-md data");
  if (build.MarkdownRan) lines.push_back("markdown: prsloom-md @" + std::string(MarkdownArgsFile));
  if (build.PrsloomRan && build.Status == 0)
    lines.push_back("prsloom: " + Counted(build.Pages.size(), "page", "pages") + " made");
  if (build.SiteSteps)
    lines.push_back("static: " + Counted(static_cast<size_t>(build.Copied), "file", "files") +
                    " copied from " + settings.StaticDir + " to " + settings.OutDir + ", " +
                    std::to_string(build.Unchanged) + " unchanged");
  if (build.Cleaned) {
    for (const std::string& name : build.Removed)
      lines.push_back(std::string(settings.DryRun ? "clean: would remove " : "clean: removed ") +
                      ShownName(name));
    lines.push_back(settings.DryRun ? "clean: would remove " +
                                          Counted(build.Removed.size(), "file", "files") +
                                          " from " + settings.OutDir
                                    : "clean: " + Counted(build.Removed.size(), "file", "files") +
                                          " removed from " + settings.OutDir);
  }
  return lines;
}

std::string SummaryLine(const SiteBuild& build, long long milliseconds) {
  return Counted(build.Pages.size(), "page", "pages") + " made, " +
         Counted(static_cast<size_t>(build.Copied), "file", "files") + " copied, " +
         (build.DryRun ? "would remove " + Counted(build.Removed.size(), "file", "files") + " in "
                       : Counted(build.Removed.size(), "file", "files") + " removed in ") +
         std::to_string(milliseconds) + " ms";
}

WatchSet WatchSetOf(const SiteInputs& inputs) {
  WatchSet watch;
  for (const std::string& name : inputs.Inputs) AddWatchedFile(&watch, name);
  if (inputs.MarkdownUsed) WatchPosts(inputs, &watch);
  WatchStaticFiles(inputs, &watch);
  WatchDataFiles(inputs, &watch);
  return watch;
}

std::string ChangedDuringBuild(const SiteInputs& inputs, const SiteBuild& build) {
  WatchSet own;
  for (const std::string& name : inputs.Inputs) AddWatchedFile(&own, name);
  std::string changed = ChangedSince(own, build.PrsloomStarted);
  if (!changed.empty()) return changed;
  // Each step's files count with the new files of their folders, which no
  // event told of before the folders were watched; those that prsloom read
  // (the variable files that prsloom-md writes) count from its start alone.
  if (build.SiteSteps) {
    WatchSet copied;
    WatchStaticFiles(inputs, &copied);
    changed = ChangedSince(copied, build.StaticStarted, own);
    if (!changed.empty()) return changed;
  }
  WatchSet data;
  WatchDataFiles(inputs, &data);
  changed = ChangedSince(data, build.DataStarted, own);
  if (!changed.empty()) return changed;
  if (!inputs.MarkdownUsed) return changed;
  WatchSet posts;
  WatchPosts(inputs, &posts);
  return ChangedSince(posts, build.MarkdownStarted, own);
}

// The steady clock is not moved by changes to the system time. The cast cuts off fractions: 1.9 ms
// gives 1.
long long MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               start)
      .count();
}

void WriteLine(int fd, std::string_view line) {
  // Line and LF are joined first so that they go out in one write call where the descriptor takes
  // them whole.
  std::string text(line);
  text += '\n';
  const char* bytes = text.data();
  size_t size = text.size();
  while (size > 0) {
    ssize_t written = write(fd, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    // A write may take part of the text; the loop goes on from the first byte not yet written.
    bytes += written;
    size -= static_cast<size_t>(written);
  }
}

}  // namespace prsloom
