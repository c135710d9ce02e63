/*
 * Converts the site's data files by running prsloom-md once for each, one after another. A first
 * pass collects the files and refuses clashing stems, so a clash is found before any child starts.
 * The second pass runs the children and stops at the first failure, leaving what earlier runs
 * wrote in place.
 */
#include "site_watch/data_step.h"

#include <map>

#include <unistd.h>

#include "base/ascii_text.h"
#include "site_watch/child_process.h"
#include "site_watch/site_build.h"
#include "site_watch/site_files.h"

namespace prsloom {
namespace {

// The ending of `name` after its last "." in its last part, with the dot, or "".
std::string EndingOf(const std::string& name) {
  const size_t slash = name.rfind('/');
  const size_t dot = name.rfind('.');
  // A dot before the last slash belongs to a folder: "data/v1.2/members" has no ending.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return name.substr(dot);
}

std::string TrimEnd(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

}  // namespace

bool IsDataFileName(const std::string& name) {
  const std::string ending = EndingOf(name);
  for (const char* known : {".json", ".yaml", ".yml", ".toml", ".csv"}) {
    if (LowerAscii(ending) == known) return true;
  }
  return false;
}

DataStep RunDataStep(const std::string& markdown) {
  DataStep step;
  const StaticFiles found = ListStaticFiles(DataFolder);
  if (!found.Error.empty()) {
    step.Error = found.Error;
    return step;
  }
  std::map<std::string, std::string> stems;  // a list's stem: its data file
  for (const std::string& file : found.Files) {
    if (!IsDataFileName(file)) continue;
    const std::string stem = file.substr(0, file.size() - EndingOf(file).size());
    // emplace keeps an entry that is already there, so `earlier` then points to the first file of
    // that stem, which the error names beside this one.
    const auto [earlier, first] = stems.emplace(stem, file);
    if (!first) {
      step.Error = "data: " + earlier->second + " and " + file + " would both make " + stem +
                   ".lst: rename one";
      return step;
    }
    step.Files.push_back(file);
  }
  for (const std::string& file : step.Files) {
    const std::string stem = file.substr(0, file.size() - EndingOf(file).size());
    ChildSettings child;
    child.CaptureErr = true;
    const ChildResult run =
        RunChild(markdown, {"data", file, "--out", stem, "--list", stem + ".lst"}, child);
    if (!run.Started) {
      step.Error = "cannot run " + markdown + ": " + run.StartError;
      return step;
    }
    std::string said = TrimEnd(run.Err);
    if (run.Status != 0) {
      // A child that exits with a message has that message reported alone. A silent or killed one
      // gets a line saying how it ended, with whatever it had written below.
      if (said.empty() || run.Signal != 0)
        said = "prsloom-md data " + file + " " + HowItEnded(run) + (said.empty() ? "" : "\n" + said);
      step.Error = said;
      return step;
    }
    // Standard error was captured, so what a successful run said is passed on here.
    if (!said.empty()) WriteLine(STDERR_FILENO, said);
  }
  return step;
}

}  // namespace prsloom
