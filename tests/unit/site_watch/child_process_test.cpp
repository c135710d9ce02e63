/*
 * Runs real shell commands through RunChild to check what comes back: output, exit status, a
 * failure to start and death by signal. FindProgram is checked apart, by way of an environment
 * variable.
 */
#include "site_watch/child_process.h"

#include <stdlib.h>

#include "test_support.h"

namespace prsloom {
namespace {

TEST(RunChild, ArgumentsReachTheChildAsGiven) {
  ChildSettings settings;
  settings.CaptureErr = true;
  settings.ExtraEnv = {"PRSLOOM_EXPLAIN=1"};
  // The "sh" after the script becomes $0 and the rest "$@". printf repeats its format for each, so
  // the empty last argument shows as a lone "|"; a second shell pass would have expanded "$HOME"
  // and "*".
  ChildResult run = RunChild("sh",
                             {"-c", "printf '%s|' \"$@\"; printf \"$PRSLOOM_EXPLAIN\" >&2; exit 3",
                              "sh", "a b", "$HOME", "*", ""},
                             settings);
  ASSERT_TRUE(run.Started);
  EXPECT_EQ(3, run.Status);
  EXPECT_EQ("a b|$HOME|*||", run.Out);
  EXPECT_EQ("1", run.Err);
}

TEST(RunChild, AMissingProgramIsReported) {
  ChildResult run = RunChild("./no-such-program", {}, ChildSettings{});
  EXPECT_FALSE(run.Started);
  EXPECT_EQ("No such file or directory", run.StartError);
}

TEST(RunChild, ASignalEndsWithItsNumberAndIsNamed) {
  ChildResult run = RunChild("sh", {"-c", "kill -TERM $$"}, ChildSettings{});
  ASSERT_TRUE(run.Started);
  EXPECT_EQ(128 + 15, run.Status);
  EXPECT_EQ("was killed by SIGTERM (Terminated)", HowItEnded(run));
  run = RunChild("sh", {"-c", "kill -KILL $$"}, ChildSettings{});
  EXPECT_EQ("was killed by SIGKILL (Killed)", HowItEnded(run));
  // An exit with the same number is no signal.
  run = RunChild("sh", {"-c", "exit 137"}, ChildSettings{});
  // 137 is 128 + 9, the status a SIGKILL would give, so the wording must rest on more than the
  // number.
  EXPECT_EQ(137, run.Status);
  EXPECT_EQ("ended with status 137", HowItEnded(run));
}

TEST(FindProgram, TheEnvironmentFirstThenPath) {
  setenv("PRSLOOM_TEST_PROGRAM", "/some/where/prsloom", 1);
  EXPECT_EQ("/some/where/prsloom", FindProgram("PRSLOOM_TEST_PROGRAM", "prsloom"));
  // An empty variable counts as unset; a program then found nowhere comes back as its bare name.
  setenv("PRSLOOM_TEST_PROGRAM", "", 1);
  EXPECT_EQ("no-such-companion", FindProgram("PRSLOOM_TEST_PROGRAM", "no-such-companion"));
  unsetenv("PRSLOOM_TEST_PROGRAM");
}

}  // namespace
}  // namespace prsloom
