/*
 * Drives BuildSite with child programs whose output, exit status or death by signal is chosen per
 * case, and checks what it makes of them. BuildSite fills a SiteInputs and returns a SiteBuild,
 * from which StepLines and ChangedDuringBuild then work. The scripts leave files in the current
 * folder that tell a test which child ran, how often and with what environment. Rows of one table
 * share that folder, so such traces are removed before the next row.
 */
#include "site_watch/site_build.h"

#include <sys/stat.h>

#include <string>

#include "test_support.h"

namespace prsloom {
namespace {

// Stub programs in the test's folder stand for prsloom and prsloom-md: shell
// scripts that log, fail or die as each case needs.
class SiteBuildTest : public RunTest {
 protected:
  // The "./" in front makes the name a path, so the program is taken from the current folder and
  // not looked up in PATH. Using a name again replaces its script, which lets each row of a table
  // bring its own.
  std::string Stub(const std::string& name, const std::string& script) {
    WriteFile(name, "#!/bin/sh\n" + script + "\n");
    EXPECT_EQ(0, ::chmod(name.c_str(), 0755));
    return "./" + name;
  }
};

// The doubled backslashes reach the shell as \r and \n, which its printf turns into CR LF. There
// is no "Done." line: a child killed after this leaves "Processing a.tpl ..." as its last line,
// and a good build has to print the rest itself. In this unnamed namespace the constant hides the
// function Log of test_support.h.
const char* const Log =
    "printf 'Building all.mak ...\\r\\n Making a.html ...\\r\\n  Processing a.tpl ...\\r\\n'";

struct FailCase {
  const char* why;
  const char* markdown;  // prsloom-md's script; nullptr: the site has no prsloom-md.args
  const char* prsloom;   // nullptr: there is no such program
  bool explain;
  const char* report;
  bool prsloomRan;
  // The exit status of prsloom, or 128 plus the signal number when a signal ended it, so SIGKILL
  // gives 128 + 9 = 137. It stays 0 when prsloom never ran, although the build failed.
  int status;
};

// The word LOG in a prsloom script is a placeholder for the Log command. prsloom-md is started
// once with --inputs and once more to convert, so a script that exits with 0 on --inputs fails
// only in the conversion.
const FailCase FailCases[] = {
    {"prsloom fails: the last line of its log says why", nullptr,
     "printf 'Building all.mak ...\\r\\n  a.tpl: Undeclared var (x)\\r\\n'; exit 1", false,
     "a.tpl: Undeclared var (x)", true, 1},
    {"prsloom fails and logs nothing", nullptr, "exit 3", false, "prsloom ended with status 3",
     true, 3},
    {"prsloom killed: the signal, then where it was", nullptr, "LOG; kill -KILL $$", false,
     "prsloom was killed by SIGKILL (Killed); the last line of its log: Processing a.tpl ...", true,
     128 + 9},
    {"prsloom killed before it logged", nullptr, "kill -TERM $$", false,
     "prsloom was killed by SIGTERM (Terminated)", true, 128 + 15},
    {"the explanation follows the line", nullptr,
     "printf 'x: Undeclared var (y)\\r\\n'; [ \"$PRSLOOM_EXPLAIN\" = 1 ] && echo because >&2; exit "
     "1",
     true, "x: Undeclared var (y)\nbecause", true, 1},
    {"no prsloom to run", nullptr, nullptr, false,
     "cannot run ./no-prsloom: No such file or directory", false, 0},
    {"prsloom-md cannot list its inputs", "echo 'prsloom-md: cannot open x' >&2; exit 1", "LOG",
     false, "prsloom-md: cannot open x", false, 0},
    {"prsloom-md fails to convert",
     "[ \"$1\" = --inputs ] && exit 0; echo 'a.md:3: bad' >&2; exit 1", "LOG", false, "a.md:3: bad",
     false, 0},
    {"prsloom-md killed while it converts, its last words kept",
     "[ \"$1\" = --inputs ] && exit 0; echo 'half' >&2; kill -KILL $$", "LOG", false,
     "prsloom-md was killed by SIGKILL (Killed)\nhalf", false, 0},
    {"prsloom-md ends with a status and no word", "[ \"$1\" = --inputs ] && exit 0; exit 2", "LOG",
     false, "prsloom-md ended with status 2", false, 0},
};

// Every failure of a child is in the result, never a success; a failed
// prsloom-md leaves prsloom unrun.
TEST_F(SiteBuildTest, EveryFailureOfAChildIsReported) {
  for (const FailCase& c : FailCases) {
    SCOPED_TRACE(c.why);
    ::unlink(MarkdownArgsFile);
    ::unlink("ran");
    SiteBuildSettings settings;
    settings.Explain = c.explain;
    // No such file is ever created, so a row without a prsloom script keeps a program that cannot
    // be started.
    settings.Prsloom = "./no-prsloom";
    if (c.prsloom != nullptr) {
      std::string script = c.prsloom;
      // Only the first LOG is replaced, so a script can use the word once.
      if (const std::size_t at = script.find("LOG"); at != std::string::npos)
        script.replace(at, 3, Log);
      // The mark is made before anything else, so it exists even when the script then fails or
      // kills itself, and can be set against PrsloomRan.
      settings.Prsloom = Stub("prsloom", "touch ran; " + script);
    }
    if (c.markdown != nullptr) {
      // The presence of this file gives the site its prsloom-md step. It is unlinked at the start
      // of each row, or a row without markdown would inherit the step from the row before.
      WriteFile(MarkdownArgsFile, "posts\n");
      settings.Markdown = Stub("prsloom-md", c.markdown);
    }
    SiteInputs inputs;
    const SiteBuild build = BuildSite(settings, &inputs);
    EXPECT_FALSE(build.Ok);
    EXPECT_EQ(c.report, build.Report);
    EXPECT_EQ(c.prsloomRan, build.PrsloomRan);
    EXPECT_EQ(c.prsloomRan, Exists("ran"));
    EXPECT_EQ(c.status, build.Status);
  }
}

// Follows one build through both steps. The list printed on --inputs becomes MarkdownInputs, while
// Inputs and Pages come from the log of prsloom. posts_a.var is written but never named in that
// log, so it appears in neither list.
TEST_F(SiteBuildTest, AGoodBuildNamesItsPagesAndInputs) {
  WriteFile(MarkdownArgsFile, "posts\n");
  SiteBuildSettings settings;
  settings.Markdown = Stub("prsloom-md",
                           "[ \"$1\" = --inputs ] && { echo posts/a.md; exit 0; }; "
                           "echo 'title=A' >posts_a.var");
  settings.Prsloom =
      Stub("prsloom", std::string(Log) + "; printf ' Making b.html ...\\r\\nDone.\\r\\n'");
  SiteInputs inputs;
  const SiteBuild build = BuildSite(settings, &inputs);
  EXPECT_TRUE(build.Ok) << build.Report;
  EXPECT_EQ("", build.Report);
  EXPECT_TRUE(build.MarkdownRan);
  EXPECT_EQ((std::vector<std::string>{"a.html", "b.html"}), build.Pages);
  EXPECT_EQ((std::vector<std::string>{"all.mak", "a.tpl"}), inputs.Inputs);
  EXPECT_EQ((std::vector<std::string>{"posts/a.md"}), inputs.MarkdownInputs);
  EXPECT_EQ(
      (std::vector<std::string>{"markdown: prsloom-md @prsloom-md.args", "prsloom: 2 pages made"}),
      StepLines(settings, build));
}

// What a step's own program writes starts no build; a save by someone else
// while the step read the file is seen.
TEST_F(SiteBuildTest, AnInputWrittenWhileTheBuildReadItIsNamed) {
  WriteFile(MarkdownArgsFile, "posts\n");
  // The input files really exist in this test, since a save to one of them is what has to be
  // noticed.
  WriteFile("a.md", "a");
  WriteFile("all.mak", "~a.tpl>a.html\r\n");
  WriteFile("a.tpl", "^title^");
  SiteBuildSettings settings;
  // prsloom-md writes the variable file that prsloom then reads.
  settings.Markdown =
      Stub("prsloom-md", "[ \"$1\" = --inputs ] && { echo a.md; exit 0; }; echo 'title=A' >a.var");
  const std::string log =
      "printf 'Building all.mak ...\\r\\n Loading a.var ...\\r\\n Making a.html ...\\r\\n"
      "  Processing a.tpl ...\\r\\nDone.\\r\\n'";
  struct Case {
    const char* why;
    // A shell command that the prsloom stub runs before it prints its log; ":" does nothing.
    const char* duringPrsloom;
    const char* changed;
  };
  // In every row a.var is the delicate one: it is written during the build and the log names it as
  // loaded, yet it must not be reported.
  const Case cases[] = {
      {"nothing but the build's own files", ":", ""},
      {"a template saved while prsloom ran", "echo more >>a.tpl", "a.tpl"},
      {"a post saved while prsloom ran, after prsloom-md read it", "echo b >>a.md", "a.md"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    settings.Prsloom = Stub("prsloom", std::string(c.duringPrsloom) + "; " + log);
    SiteInputs inputs;
    const SiteBuild build = BuildSite(settings, &inputs);
    ASSERT_TRUE(build.Ok) << build.Report;
    EXPECT_EQ(c.changed, ChangedDuringBuild(inputs, build));
  }
}

// prsloom explains a failure only when asked, and asking costs every run, so
// a build asks only once its run has failed: it runs prsloom again, and that
// run is the build's.
TEST_F(SiteBuildTest, AnExplanationIsAskedForOnlyAfterAFailure) {
  ::unsetenv("PRSLOOM_EXPLAIN");
  // With the variable unset, a run appends "run " with its trailing blank; a run asked to explain
  // appends "run 1". The test clears PRSLOOM_EXPLAIN first, so that a value from the caller's
  // environment cannot change these lines.
  const std::string runs = "echo \"run $PRSLOOM_EXPLAIN\" >>runs; ";
  struct Case {
    const char* why;
    bool explain;
    std::string prsloom;
    const char* runs;  // one line a run, with its PRSLOOM_EXPLAIN
    bool ok;
    const char* report;
  };
  // In the third row the file failed carries state between runs: the first run does not find it,
  // creates it and exits with 1; the second finds it, logs a whole build and succeeds.
  const Case cases[] = {
      {"a good build: one run, no explanation", true, runs + Log + "; printf 'Done.\\r\\n'",
       "run \n", true, ""},
      {"a failure: run again with the explanation, which follows the line", true,
       runs + "printf 'x: Undeclared var (y)\\r\\n'; [ \"$PRSLOOM_EXPLAIN\" = 1 ] && echo because >&2; exit 1",
       "run \nrun 1\n", false, "x: Undeclared var (y)\nbecause"},
      {"a failure that does not come again: the second run is the build's", true,
       runs + "[ -e failed ] || { touch failed; exit 1; }; " + Log + "; printf 'Done.\\r\\n'",
       "run \nrun 1\n", true, ""},
      {"killed by a signal: not run again", true, runs + Log + "; kill -KILL $$", "run \n", false,
       "prsloom was killed by SIGKILL (Killed); the last line of its log: Processing a.tpl ..."},
      {"no explanation wanted: a failure is not run again", false, runs + "exit 1", "run \n", false,
       "prsloom ended with status 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ::unlink("runs");
    ::unlink("failed");
    SiteBuildSettings settings;
    settings.Explain = c.explain;
    settings.Prsloom = Stub("prsloom", c.prsloom);
    SiteInputs inputs;
    const SiteBuild build = BuildSite(settings, &inputs);
    EXPECT_EQ(c.ok, build.Ok) << build.Report;
    EXPECT_EQ(c.report, build.Report);
    // Comparing the whole file catches a run too many as well as one too few.
    EXPECT_EQ(c.runs, ReadFile("runs"));
  }
}

}  // namespace
}  // namespace prsloom
