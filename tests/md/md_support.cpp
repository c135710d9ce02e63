/*
 * Starts the programs under test as child processes and helps tests to judge the results. The runs
 * for prsloom-md, prsloom and prsloom-site each fill in a RunSpec and go through RunProgramIn,
 * which points the shared end-to-end settings at the wanted program while RunChild works. The
 * other functions find tools, skip tests and normalise output before it is compared.
 */
#include "md_support.h"

#include <unistd.h>

#include <cstdlib>

namespace prsloom::e2e {

const MdPaths& Md() {
  // The build supplies these macros, and their order must match the fields of MdPaths.
  static const MdPaths paths{PRSLOOM_MD_PROGRAM, PRSLOOM_E2E_PROGRAM, PRSLOOM_E2E_EXAMPLES,
                             PRSLOOM_MD_SHARED, PRSLOOM_SITE_PROGRAM};
  return paths;
}

RunResult RunProgramIn(const std::string& program, RunSpec launch) {
  // Only prsloom reads PRSLOOM_EXPLAIN: setting it spares the other programs
  // the twin run that checks what explanations change in prsloom's.
  launch.Env.push_back("PRSLOOM_EXPLAIN=0");
  // Paths() is shared by the whole process, so the old program is put back for later runs, and two
  // calls must not overlap.
  const std::string saved = Paths().Program;
  Paths().Program = program;
  RunResult result = RunChild(launch);
  Paths().Program = saved;
  return result;
}

RunResult RunMdIn(const std::string& folder, const std::vector<std::string>& args) {
  RunSpec launch;
  launch.Folder = folder;
  launch.Args = args;
  return RunProgramIn(Md().Md, launch);
}

RunResult RunCoreIn(const std::string& folder, const std::vector<std::string>& args) {
  RunSpec launch;
  launch.Folder = folder;
  launch.Args = args;
  return RunProgramIn(Md().Core, launch);
}

RunResult RunSiteIn(const std::string& folder, const std::vector<std::string>& args) {
  RunSpec launch;
  launch.Folder = folder;
  launch.Args = args;
  // The programs that prsloom-site runs are those under test.
  launch.Env.push_back("PRSLOOM=" + Md().Core);
  launch.Env.push_back("PRSLOOM_MD=" + Md().Md);
  return RunProgramIn(Md().Site, launch);
}

Tree WithoutCaches(Tree tree) {
  // The match is anywhere in the name, so a cache inside a subfolder is dropped too.
  std::erase_if(tree, [](const auto& file) {
    return file.first.find(".prsloom-md-cache") != std::string::npos;
  });
  return tree;
}

std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string_view rest = path ? path : "";
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const std::string folder(rest.substr(0, colon));
    // An empty entry in PATH, as between the colons of "/a::/b", means the current folder.
    const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return {};
}

// FAIL and GTEST_SKIP return from this function only: the caller must itself leave the test or go
// on to its next case.
void SkipOrFailWithout(const std::string& what) {
  const char* ci = std::getenv("CI");
  if (ci != nullptr && std::string_view(ci) == "true") {
    FAIL() << what << " is missing, and CI must run this test (.ci/run installs it)";
  }
  GTEST_SKIP() << what << " is missing";
}

bool HighlightsCode() {
  TempFolder temp;
  const RunResult version = RunMdIn(temp.Path, {"--version"});
  return version.Out.find("source-highlight") != std::string::npos &&
         version.Out.find("no language definitions") == std::string::npos;
}

std::string UndoEscapes(std::string_view written) {
  // Line ends come first. Were the escapes undone before, "&#13;" ahead of a line end would turn
  // into CR LF and lose its CR.
  std::string lf;
  for (std::size_t i = 0; i < written.size(); ++i) {
    if (written[i] == '\r' && i + 1 < written.size() && written[i + 1] == '\n') continue;
    lf += written[i];
  }
  const std::pair<std::string_view, std::string_view> escapes[] = {
      {"&#94;", "^"}, {"&#126;", "~"}, {"&#13;", "\r"}, {"&#26;", "\x1A"}};
  std::string out;
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < lf.size();) {
    // A dollar escape is undone only when it fills a whole line; "x&#36;" stays as it is. Moving
    // lineStart on lets several such lines follow one another.
    if (i == lineStart && lf.compare(i, 6, "&#36;\n") == 0) {
      out += "$\n";
      i += 6;
      lineStart = i;
      continue;
    }
    bool matched = false;
    for (const auto& [from, to] : escapes) {
      if (lf.compare(i, from.size(), from) == 0) {
        out += to;
        i += from.size();
        matched = true;
        break;
      }
    }
    if (matched) continue;
    if (lf[i] == '\n') lineStart = i + 1;
    out += lf[i++];
  }
  return out;
}

}  // namespace prsloom::e2e
