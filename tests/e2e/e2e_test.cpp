// The fixture runner: one test per case folder under the cases folder, and one
// per example site that has expected results. Each runs the program in a fresh
// copy of its tree and compares standard output, the exit status, standard
// error and the whole tree afterwards. Each case and example runs a second
// time with PRSLOOM_EXPLAIN=1, which must change nothing but standard error,
// and that only by warnings on a good run. The cases under explained/ check
// the explanation itself, byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "e2e_support.h"

namespace prsloom::e2e {

namespace {

std::vector<std::string> ArgsFrom(const std::string& argsFile) {
  return Exists(argsFile) ? ParseArgs(ReadBytes(argsFile)) : std::vector<std::string>{};
}

int StatusFrom(const std::string& statusFile) {
  std::string text = ReadBytes(statusFile);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  if (text == "0") return 0;
  if (text == "1") return 1;
  ADD_FAILURE() << statusFile << " holds \"" << Visible(text) << "\", not 0 or 1";
  return -1;
}

const std::vector<std::string> ExplainOn = {"PRSLOOM_EXPLAIN=1"};

// Success when every line of `err` belongs to a warning: a head line
// "PLACE: warning: ..." or an indented line of context after one.
testing::AssertionResult OnlyWarnings(std::string_view err) {
  bool inWarning = false;
  std::size_t start = 0;
  while (start < err.size()) {
    std::size_t end = err.find('\n', start);
    if (end == std::string_view::npos) end = err.size();
    const std::string_view line = err.substr(start, end - start);
    if (line.find(": warning: ") != std::string_view::npos && line[0] != ' ') {
      inWarning = true;
    } else if (!(inWarning && line.rfind("  ", 0) == 0)) {
      return testing::AssertionFailure() << "not a warning: " << Visible(line);
    }
    start = end + 1;
  }
  return testing::AssertionSuccess();
}

// A case folder: args, in/, expect/{status,stdout,files/,stderr}, and
// skip-on-windows, which says why the case cannot hold for the Windows program
// (set PRSLOOM_E2E_WINDOWS to run that one). With `explained`, the run has
// explanations on, and its standard error may hold them as well.
void RunCase(const std::string& caseFolder, bool explained) {
  if (std::getenv("PRSLOOM_E2E_WINDOWS") != nullptr && Exists(caseFolder + "/skip-on-windows")) {
    GTEST_SKIP() << ReadBytes(caseFolder + "/skip-on-windows");
  }
  TempFolder work;
  ASSERT_FALSE(work.Path.empty());
  const std::string in = caseFolder + "/in";
  const std::string expect = caseFolder + "/expect";
  if (IsFolder(in)) CopyTree(in, work.Path);

  const RunResult result = RunIn(work.Path, ArgsFrom(caseFolder + "/args"),
                                 explained ? ExplainOn : std::vector<std::string>{});
  ASSERT_TRUE(ExitedWith(result, result.Status)) << "standard output: " << Visible(result.Out);

  const int status = StatusFrom(expect + "/status");
  EXPECT_EQ(status, result.Status) << "exit status";
  EXPECT_TRUE(SameBytes(ReadBytes(expect + "/stdout"), result.Out)) << "standard output";
  EXPECT_TRUE(SameTree(Overlay(ListTree(in), ListTree(expect + "/files")), ListTree(work.Path)))
      << "the tree after the run";
  if (Exists(expect + "/stderr")) {
    EXPECT_TRUE(ErrHoldsLines(ReadBytes(expect + "/stderr"), result.Err));
  } else if (!explained) {
    EXPECT_TRUE(SameBytes("", result.Err)) << "standard error";
  } else if (status == 0) {
    EXPECT_TRUE(OnlyWarnings(result.Err)) << "standard error of a good run";
  }
}

// A case of explained/: args, in/, expect/{status,stdout,files/,explanation}
// and, for a failure of the system, stderr. With PRSLOOM_EXPLAIN=1 standard
// error is the explanation, byte for byte; without it, it is expect/stderr
// (or empty) and everything else is the same.
void RunExplainedCase(const std::string& caseFolder) {
  if (std::getenv("PRSLOOM_E2E_WINDOWS") != nullptr && Exists(caseFolder + "/skip-on-windows")) {
    GTEST_SKIP() << ReadBytes(caseFolder + "/skip-on-windows");
  }
  const std::string in = caseFolder + "/in";
  const std::string expect = caseFolder + "/expect";
  for (const bool explained : {true, false}) {
    SCOPED_TRACE(explained ? "PRSLOOM_EXPLAIN=1" : "no PRSLOOM_EXPLAIN");
    TempFolder work;
    ASSERT_FALSE(work.Path.empty());
    if (IsFolder(in)) CopyTree(in, work.Path);
    const RunResult result = RunIn(work.Path, ArgsFrom(caseFolder + "/args"),
                                   explained ? ExplainOn : std::vector<std::string>{});
    ASSERT_TRUE(ExitedWith(result, result.Status)) << "standard output: " << Visible(result.Out);
    EXPECT_EQ(StatusFrom(expect + "/status"), result.Status) << "exit status";
    EXPECT_TRUE(SameBytes(ReadBytes(expect + "/stdout"), result.Out)) << "standard output";
    EXPECT_TRUE(SameTree(Overlay(ListTree(in), ListTree(expect + "/files")), ListTree(work.Path)))
        << "the tree after the run";
    const std::string plain = Exists(expect + "/stderr") ? ReadBytes(expect + "/stderr") : "";
    const std::string want = explained ? ReadBytes(expect + "/explanation") : plain;
    EXPECT_TRUE(SameBytes(want, result.Err)) << "standard error";
  }
}

// An example site runs as it stands and must succeed with the recorded results.
void RunExample(const std::string& site, const std::string& expected, bool explained) {
  TempFolder work;
  ASSERT_FALSE(work.Path.empty());
  CopyTree(site, work.Path);

  const RunResult result = RunIn(work.Path, ArgsFrom(expected + "/args"),
                                 explained ? ExplainOn : std::vector<std::string>{});
  EXPECT_TRUE(ExitedWith(result, 0))
      << "standard output: " << Visible(result.Out) << "\nstandard error: " << Visible(result.Err);
  EXPECT_TRUE(SameBytes(ReadBytes(expected + "/stdout"), result.Out)) << "standard output";
  EXPECT_TRUE(SameTree(Overlay(ListTree(site), ListTree(expected + "/files")), ListTree(work.Path)))
      << "the tree after the run";
  EXPECT_TRUE(SameBytes("", result.Err)) << "standard error";
}

enum class Kind { Case, Example, Explained };

class FixtureTest : public testing::Test {
 public:
  FixtureTest(Kind kind, bool explain, std::string folder, std::string expected)
      : kind_(kind),
        explain_(explain),
        folder_(std::move(folder)),
        expected_(std::move(expected)) {}

  void TestBody() override {
    switch (kind_) {
      case Kind::Case:
        RunCase(folder_, explain_);
        break;
      case Kind::Example:
        RunExample(folder_, expected_, explain_);
        break;
      case Kind::Explained:
        RunExplainedCase(folder_);
        break;
    }
  }

 private:
  Kind kind_;
  bool explain_;
  std::string folder_;
  std::string expected_;  // the example's expected results
};

// The test's name is the folder's with every character but a letter or digit
// made "_": a "-" in a --gtest_filter pattern would start the negative part,
// and the filter that ctest gives would then select nothing.
std::string TestNameFor(const std::string& folderName) {
  std::string name = folderName;
  for (char& c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!plain) c = '_';
  }
  return name;
}

void Register(const char* suite, Kind kind, bool explain, const std::string& folderName,
              std::string folder, std::string expected) {
  testing::RegisterTest(suite, TestNameFor(folderName).c_str(), nullptr, nullptr, __FILE__,
                        __LINE__,
                        [kind, explain, folder = std::move(folder),
                         expected = std::move(expected)]() -> testing::Test* {
                          return new FixtureTest(kind, explain, folder, expected);
                        });
}

}  // namespace

void RegisterFixtureTests() {
  const E2ePaths& paths = Paths();
  for (const std::string& name : SubFolders(paths.Cases)) {
    Register("Case", Kind::Case, false, name, paths.Cases + "/" + name, "");
    Register("CaseExplained", Kind::Case, true, name, paths.Cases + "/" + name, "");
  }
  for (const std::string& name : SubFolders(paths.Examples)) {
    const std::string expected = paths.ExpectedExamples + "/" + name;
    if (!IsFolder(expected)) continue;
    Register("Example", Kind::Example, false, name, paths.Examples + "/" + name, expected);
    Register("ExampleExplained", Kind::Example, true, name, paths.Examples + "/" + name, expected);
  }
  for (const std::string& name : SubFolders(paths.Explained)) {
    Register("Explained", Kind::Explained, false, name, paths.Explained + "/" + name, "");
  }
}

}  // namespace prsloom::e2e
