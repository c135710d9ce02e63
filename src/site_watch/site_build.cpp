#include "site_watch/site_build.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include "site_watch/log_inputs.h"

namespace prsloom {
namespace {

bool FileExists(const char* name) {
  struct stat info;
  return stat(name, &info) == 0 && S_ISREG(info.st_mode);
}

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

// The report of a failed run of prsloom-md: its standard error, else its status.
std::string MarkdownFailure(const std::string& what, const ChildResult& run) {
  std::string report = TrimEnd(run.Err);
  return report.empty() ? what + " ended with status " + std::to_string(run.Status) : report;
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
  ChildResult convert = RunChild(settings.Markdown, {argsRef}, child);
  if (!convert.Started) return CannotRun(settings.Markdown, convert);
  if (convert.Status != 0) return MarkdownFailure("prsloom-md", convert);
  if (!convert.Err.empty()) WriteLine(STDERR_FILENO, TrimEnd(convert.Err));
  return std::string();
}

}  // namespace

SiteBuild BuildSite(const SiteBuildSettings& settings, SiteInputs* inputs) {
  SiteBuild build;
  clock_gettime(CLOCK_REALTIME, &build.MarkdownStarted);
  build.PrsloomStarted = build.MarkdownStarted;
  inputs->MarkdownUsed = FileExists(MarkdownArgsFile);
  if (inputs->MarkdownUsed) {
    build.Report = ConvertMarkdown(settings, inputs);
    if (!build.Report.empty()) return build;
  }
  clock_gettime(CLOCK_REALTIME, &build.PrsloomStarted);
  ChildSettings child;
  child.EchoOut = settings.EchoLog;
  child.CaptureErr = settings.Explain;
  if (settings.Explain) child.ExtraEnv.push_back("PRSLOOM_EXPLAIN=1");
  ChildResult run = RunChild(settings.Prsloom, settings.Args, child);
  if (!run.Started) {
    build.Report = CannotRun(settings.Prsloom, run);
    return build;
  }
  build.PrsloomRan = true;
  build.Status = run.Status;
  build.Log = std::move(run.Out);
  inputs->Inputs = LogInputs(build.Log);
  build.Ok = run.Status == 0;
  if (!build.Ok) {
    build.Report = LastLogLine(build.Log);
    std::string explanation = TrimEnd(run.Err);
    if (!explanation.empty()) build.Report += (build.Report.empty() ? "" : "\n") + explanation;
    if (build.Report.empty())
      build.Report = "prsloom ended with status " + std::to_string(run.Status);
  } else if (!run.Err.empty()) {
    WriteLine(STDERR_FILENO, TrimEnd(run.Err));
  }
  return build;
}

WatchSet WatchSetOf(const SiteInputs& inputs) {
  WatchSet watch;
  for (const std::string& name : inputs.Inputs) AddWatchedFile(&watch, name);
  if (inputs.MarkdownUsed) {
    AddWatchedFile(&watch, MarkdownArgsFile);
    for (const std::string& name : inputs.MarkdownInputs) AddWatchedFileAndSiblings(&watch, name);
  }
  return watch;
}

std::string ChangedDuringBuild(const SiteInputs& inputs, const SiteBuild& build) {
  WatchSet own;
  for (const std::string& name : inputs.Inputs) AddWatchedFile(&own, name);
  std::string changed = ChangedSince(own, build.PrsloomStarted);
  if (!changed.empty() || !inputs.MarkdownUsed) return changed;
  WatchSet posts;
  AddWatchedFile(&posts, MarkdownArgsFile);
  for (const std::string& name : inputs.MarkdownInputs) AddWatchedFile(&posts, name);
  return ChangedSince(posts, build.MarkdownStarted);
}

void WriteLine(int fd, std::string_view line) {
  std::string text(line);
  text += '\n';
  const char* bytes = text.data();
  size_t size = text.size();
  while (size > 0) {
    ssize_t written = write(fd, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes += written;
    size -= static_cast<size_t>(written);
  }
}

}  // namespace prsloom
