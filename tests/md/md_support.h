// Helpers for the tests of prsloom-md: the two programs under test, and runs
// of either as a child process, on top of the end-to-end helpers.
#ifndef PRSLOOM_TESTS_MD_MD_SUPPORT_H_
#define PRSLOOM_TESTS_MD_MD_SUPPORT_H_

#include <string>
#include <vector>

#include "e2e_support.h"

namespace prsloom::e2e {

struct MdPaths {
  std::string Md;        // prsloom-md
  std::string Core;      // prsloom
  std::string Examples;  // the examples/ folder of the project
  std::string Shared;    // ../shared/commonmark beside the project
  std::string Site;      // prsloom-site; "" when it was left out (no gumbo)
};
const MdPaths& Md();

// Runs `program` as RunChild does.
RunResult RunProgramIn(const std::string& program, RunSpec launch);
RunResult RunMdIn(const std::string& folder, const std::vector<std::string>& args);
RunResult RunCoreIn(const std::string& folder, const std::vector<std::string>& args);
RunResult RunSiteIn(const std::string& folder, const std::vector<std::string>& args);

// `tree` without prsloom-md's caches, which hold the stamps of their own
// folder's files: two folders made alike differ there.
Tree WithoutCaches(Tree tree);

// The path of a program on PATH, or "" when there is none.
std::string FindOnPath(const std::string& name);

// For a test that needs a tool that is missing: skipped, but failed under CI
// (CI=true), which installs every tool.
void SkipOrFailWithout(const std::string& what);

// True when the prsloom-md under test highlights code: built with the
// highlighting library, whose language definitions it finds.
bool HighlightsCode();

// `html` as written into a variable file with its escapes undone and CR LF
// read as LF: what prsloom gives back for ^body^ must come out as the HTML.
std::string UndoEscapes(std::string_view written);

}  // namespace prsloom::e2e

#endif  // PRSLOOM_TESTS_MD_MD_SUPPORT_H_
