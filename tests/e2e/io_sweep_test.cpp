// The sweep: the example site's run ("prsloom /c1", as the README shows it),
// once with every one of its input/output calls made to fail in turn, through
// prsloom_faulty. After every run the promise must hold: exit status 1, one
// report line on standard error, the log a prefix of the good run's without
// "Done.", every page complete or empty, and no file that the scripts do not
// name.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "e2e_support.h"

namespace prsloom::e2e {

namespace {

// Runs prsloom_faulty, failing call `failAt` (0: none), on a fresh copy of
// the example site, and gives the result and the tree afterwards.
std::pair<RunResult, Tree> RunFaulty(unsigned long failAt) {
  TempFolder folder;
  CopyTree(Paths().Examples + "/site", folder.Path);
  RunSpec launch;
  launch.Folder = folder.Path;
  launch.Args = {std::to_string(failAt), "/c1"};
  launch.TimeoutSeconds = 60;
  const std::string program = std::exchange(Paths().Program, PRSLOOM_E2E_FAULTY);
  RunResult result = RunChild(launch);
  Paths().Program = program;
  return {std::move(result), ListTree(folder.Path)};
}

// Success when every file of `got` is in `good`, each source file (one in
// `source`) unchanged and each page as the good run made it or empty.
testing::AssertionResult PagesCompleteOrEmpty(const Tree& source, const Tree& good,
                                              const Tree& got) {
  for (const auto& [name, bytes] : got) {
    const auto want = good.find(name);
    if (want == good.end())
      return testing::AssertionFailure() << "a file no script names: " << name;
    if (source.count(name) != 0 && bytes != want->second) {
      return testing::AssertionFailure() << "an input changed: " << name;
    }
    if (!bytes.empty() && bytes != want->second) {
      return testing::AssertionFailure() << "a partial page: " << name << ": " << Visible(bytes);
    }
  }
  for (const auto& [name, bytes] : source) {
    if (got.count(name) == 0) return testing::AssertionFailure() << "an input is gone: " << name;
  }
  return testing::AssertionSuccess();
}

// Success when `err` is "prsloom: cannot VERB NAME: " and the reason of the
// seam, and NAME is standard output or a file of the good run.
testing::AssertionResult ReportNamesAFileOfTheRun(const std::string& err, const Tree& good) {
  const std::string lead = "prsloom: cannot ";
  const std::string reason = ": " + std::string(std::strerror(EIO)) + "\n";
  if (err.rfind(lead, 0) != 0 || err.size() < lead.size() + reason.size() ||
      err.compare(err.size() - reason.size(), reason.size(), reason) != 0) {
    return testing::AssertionFailure() << "not a report of the seam's failure";
  }
  const std::string what = err.substr(lead.size(), err.size() - lead.size() - reason.size());
  const std::size_t blank = what.find(' ');
  const std::string name = blank == std::string::npos ? "" : what.substr(blank + 1);
  if (name == "to standard output" || good.count(name) != 0) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "names no file of the run: " << name;
}

TEST(IoSweep, EveryFailingCallOfTheExampleRunKeepsThePromise) {
  TempFolder reference;
  CopyTree(Paths().Examples + "/site", reference.Path);
  const Tree source = ListTree(reference.Path);
  const RunResult good = RunIn(reference.Path, {"/c1"});
  ASSERT_TRUE(ExitedWith(good, 0)) << Visible(good.Err);
  const Tree goodTree = ListTree(reference.Path);

  // The faulty build, failing nothing, is the program itself and counts the calls.
  const auto [counted, countedTree] = RunFaulty(0);
  ASSERT_TRUE(ExitedWith(counted, 0)) << Visible(counted.Err);
  EXPECT_TRUE(SameBytes(good.Out, counted.Out));
  EXPECT_TRUE(SameTree(goodTree, countedTree));
  const std::string prefix = "io calls: ";
  ASSERT_EQ(0u, counted.Err.rfind(prefix, 0)) << Visible(counted.Err);
  const unsigned long calls = std::stoul(counted.Err.substr(prefix.size()));
  ASSERT_GT(calls, 10u);
  RecordProperty("io_calls", static_cast<int>(calls));

  for (unsigned long failAt = 1; failAt <= calls; ++failAt) {
    SCOPED_TRACE("call " + std::to_string(failAt) + " of " + std::to_string(calls) + " fails");
    const auto [result, tree] = RunFaulty(failAt);
    EXPECT_TRUE(ExitedWith(result, 1));
    EXPECT_TRUE(IsOneReportLine(result.Err, "prsloom: cannot "));
    EXPECT_TRUE(ReportNamesAFileOfTheRun(result.Err, goodTree)) << Visible(result.Err);
    EXPECT_EQ(0u, good.Out.rfind(result.Out, 0))
        << "the log is no prefix of the good run's: " << Visible(result.Out);
    EXPECT_EQ(std::string::npos, result.Out.find("Done.")) << Visible(result.Out);
    EXPECT_TRUE(PagesCompleteOrEmpty(source, goodTree, tree));
  }

  // One call more than counted never comes: the run is the good one.
  const auto [beyond, beyondTree] = RunFaulty(calls + 1);
  EXPECT_TRUE(ExitedWith(beyond, 0)) << Visible(beyond.Err);
  EXPECT_TRUE(SameBytes(good.Out, beyond.Out));
  EXPECT_TRUE(SameTree(goodTree, beyondTree));
}

}  // namespace

}  // namespace prsloom::e2e
