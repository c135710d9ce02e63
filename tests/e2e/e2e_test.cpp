// The fixture runner: one test per case folder under the cases folder, and one
// per example site that has expected results. Each runs the program in a fresh
// copy of its tree and compares standard output, the exit status, standard
// error and the whole tree afterwards. RunChild runs each a second time with
// PRSLOOM_EXPLAIN=1, which must change nothing but standard error, and that
// only by warnings on a good run. The cases under explained/ check the
// explanation itself, byte for byte.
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

// A case folder: args, in/, expect/{status,stdout,files/,stderr}, and
// skip-on-windows, which says why the case cannot hold for the Windows program
// (set PRSLOOM_E2E_WINDOWS to run that one).
void RunCase(const std::string& caseFolder) {
  if (std::getenv("PRSLOOM_E2E_WINDOWS") != nullptr && Exists(caseFolder + "/skip-on-windows")) {
    GTEST_SKIP() << ReadBytes(caseFolder + "/skip-on-windows");
  }
  TempFolder work;
  ASSERT_FALSE(work.Path.empty());
  const std::string in = caseFolder + "/in";
  const std::string expect = caseFolder + "/expect";
  if (IsFolder(in)) CopyTree(in, work.Path);

  const RunResult result = RunIn(work.Path, ArgsFrom(caseFolder + "/args"));
  ASSERT_TRUE(ExitedWith(result, result.Status)) << "standard output: " << Visible(result.Out);

  EXPECT_EQ(StatusFrom(expect + "/status"), result.Status) << "exit status";
  EXPECT_TRUE(SameBytes(ReadBytes(expect + "/stdout"), result.Out)) << "standard output";
  EXPECT_TRUE(SameTree(Overlay(ListTree(in), ListTree(expect + "/files")), ListTree(work.Path)))
      << "the tree after the run";
  if (Exists(expect + "/stderr")) {
    EXPECT_TRUE(ErrHoldsLines(ReadBytes(expect + "/stderr"), result.Err));
  } else {
    EXPECT_TRUE(SameBytes("", result.Err)) << "standard error";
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
void RunExample(const std::string& site, const std::string& expected) {
  TempFolder work;
  ASSERT_FALSE(work.Path.empty());
  CopyTree(site, work.Path);

  const RunResult result = RunIn(work.Path, ArgsFrom(expected + "/args"));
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
  FixtureTest(Kind kind, std::string folder, std::string expected)
      : kind_(kind), folder_(std::move(folder)), expected_(std::move(expected)) {}

  void TestBody() override {
    switch (kind_) {
      case Kind::Case:
        RunCase(folder_);
        break;
      case Kind::Example:
        RunExample(folder_, expected_);
        break;
      case Kind::Explained:
        RunExplainedCase(folder_);
        break;
    }
  }

 private:
  Kind kind_;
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

void Register(const char* suite, Kind kind, const std::string& folderName, std::string folder,
              std::string expected) {
  testing::RegisterTest(
      suite, TestNameFor(folderName).c_str(), nullptr, nullptr, __FILE__, __LINE__,
      [kind, folder = std::move(folder), expected = std::move(expected)]() -> testing::Test* {
        return new FixtureTest(kind, folder, expected);
      });
}

}  // namespace

void RegisterFixtureTests() {
  const E2ePaths& paths = Paths();
  for (const std::string& name : SubFolders(paths.Cases)) {
    Register("Case", Kind::Case, name, paths.Cases + "/" + name, "");
  }
  for (const std::string& name : SubFolders(paths.Examples)) {
    const std::string expected = paths.ExpectedExamples + "/" + name;
    if (!IsFolder(expected)) continue;
    Register("Example", Kind::Example, name, paths.Examples + "/" + name, expected);
  }
  for (const std::string& name : SubFolders(paths.Explained)) {
    Register("Explained", Kind::Explained, name, paths.Explained + "/" + name, "");
  }
}

}  // namespace prsloom::e2e
