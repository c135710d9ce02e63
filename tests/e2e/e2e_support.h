// Helpers for the end-to-end tests: where the program and the fixtures are,
// temporary folders, files and trees as exact bytes, and running the built
// program as a child process with its output captured.
#ifndef PRSLOOM_TESTS_E2E_E2E_SUPPORT_H_
#define PRSLOOM_TESTS_E2E_E2E_SUPPORT_H_

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace prsloom::e2e {

// The program under test and the fixture folders: the build-time defaults,
// replaced by the positional arguments of e2e_tests when it is given any.
struct E2ePaths {
  std::string Program;
  std::string Cases;
  std::string Examples;
  std::string ExpectedExamples;
  std::string Explained;  // the cases whose explanations are checked
};

E2ePaths& Paths();

// Registers one test per case folder and per example site (e2e_test.cpp).
void RegisterFixtureTests();

// A fresh, empty folder under TMPDIR (or /tmp), removed with all its contents
// when the object goes.
struct TempFolder {
  std::string Path;
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
};

// Every regular file under a folder, by its path relative to that folder
// ("a/b.txt"), with its bytes. Folders themselves are not listed.
using Tree = std::map<std::string, std::string>;

bool Exists(const std::string& path);
bool IsFolder(const std::string& path);

// Writes `bytes` to `path` exactly, creating the folders above it.
void WriteBytes(const std::string& path, std::string_view bytes);

// The bytes of `path`; the test fails (and "" comes back) when it cannot be read.
std::string ReadBytes(const std::string& path);

// Copies every file and folder under `from` into `to` (which may exist).
void CopyTree(const std::string& from, const std::string& to);

// Lists the regular files under `root`; an absent folder lists as empty.
Tree ListTree(const std::string& root);

// `base` with every file of `over` added or replaced.
Tree Overlay(Tree base, const Tree& over);

// The names of the folders directly under `root`, sorted; none when it is absent.
std::vector<std::string> SubFolders(const std::string& root);

// Splits an argument file: one argument per LF-ended line; an empty file holds
// no arguments, an empty line is an empty argument, and a missing final LF
// still ends the last argument.
std::vector<std::string> ParseArgs(std::string_view bytes);

// How the child's standard output is set up.
enum class OutMode { Capture, ToFile, Closed };

struct ChildLimit {
  int Resource;            // RLIMIT_...
  unsigned long long Max;  // soft and hard limit
};

struct RunSpec {
  std::string Folder;             // the child's current folder
  std::vector<std::string> Args;  // without the program's name
  OutMode Out = OutMode::Capture;
  std::string OutFile;             // for OutMode::ToFile, e.g. /dev/full
  std::vector<ChildLimit> Limits;  // applied in the child with setrlimit
  int TimeoutSeconds = 120;        // a child still running then is killed
  // NAME=value settings added to the child's environment, which otherwise is
  // the test's own without PRSLOOM_EXPLAIN, so that a setting in the shell
  // that runs the tests cannot change what they see.
  std::vector<std::string> Env;
};

struct RunResult {
  std::string Out;        // standard output (OutMode::Capture)
  std::string Err;        // standard error
  int Status = -1;        // exit status, when the child exited
  int Signal = 0;         // the signal that ended it, 0 when it exited
  bool TimedOut = false;  // killed after RunSpec::TimeoutSeconds
  std::string Failure;    // why the child could not be started, if so
};

// Runs Paths().Program with standard input from /dev/null and waits for it.
// Unless `launch` sets PRSLOOM_EXPLAIN itself, a twin run follows, on a copy
// of the folder made before the first, with PRSLOOM_EXPLAIN=1: it must end
// the same way, write the same standard output and leave the same tree, and
// on a good run write nothing to standard error but warnings; else the test
// fails. The result is the first run's.
RunResult RunChild(const RunSpec& launch);

// The environment of a child: the test's own without PRSLOOM_EXPLAIN, then `extra`.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& extra);

// Success when every line of `err` belongs to a warning: a head line
// "PLACE: warning: ..." or an indented line of context after one.
testing::AssertionResult OnlyWarnings(std::string_view err);

// Shorthand: runs the program in `folder` with `args`, output captured.
RunResult RunIn(const std::string& folder, const std::vector<std::string>& args,
                const std::vector<std::string>& env = {});

// Success when the child exited by itself with `status`; a start failure, a
// hang or a death by a signal fails.
testing::AssertionResult ExitedWith(const RunResult& result, int status);

// Success when `got` equals `want` byte for byte; otherwise the first
// differing offset and both sides around it, CR and LF shown as \r and \n.
testing::AssertionResult SameBytes(std::string_view want, std::string_view got);

// Success when the two trees hold the same files with the same bytes; else
// names every missing, extra and different file.
testing::AssertionResult SameTree(const Tree& want, const Tree& got);

// Success when `err` holds every non-empty line of `lines` as a substring.
testing::AssertionResult ErrHoldsLines(std::string_view lines, std::string_view err);

// Success when `err` is one line, ended by LF, that holds `names`: the report
// of a failure of the operating system.
testing::AssertionResult IsOneReportLine(std::string_view err, std::string_view names);

// `bytes` made readable: CR, LF, tab and other control or high bytes escaped.
std::string Visible(std::string_view bytes);

// The log lines joined, each ended by CR LF.
std::string Log(const std::vector<std::string>& lines);

// One log line indented by `depth` blanks and ended by CR LF.
std::string Indented(int depth, const std::string& text);

// The deepest indentation the log ever has: one operation deeper stops the run.
constexpr int DeepestDepth = 255;

// Whether the tests, and so the program beside them, are built with the address
// or the thread sanitizer, whose shadow memory rules out address-space limits
// and whose checks need more CPU time.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool UnderSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool UnderSanitizer = true;
#else
constexpr bool UnderSanitizer = false;
#endif
#else
constexpr bool UnderSanitizer = false;
#endif

}  // namespace prsloom::e2e

#endif  // PRSLOOM_TESTS_E2E_E2E_SUPPORT_H_
