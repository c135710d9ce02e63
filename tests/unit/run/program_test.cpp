// The command line run in-process: options, scripts, the default script, the
// help text, and how a run ends.
#include "run/program.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "text/run_state.h"
#include "test_support.h"

namespace prsloom {
namespace {

using namespace std::string_literals;

const std::string HelpAfterCopyright = Log({
    "",
    "Syntax: ",
    "PrsLoom [options] [file.mak] [file.mak] [...]",
    "",
    "Options: ",
    "    /?   Display this help",
    "    /c0  No compression",
    "    /c1  Strip repeating spaces and spaces after line breaks",
    "    /c2  /c1 + replace line breaks with spaces",
    "    /l   convert tags to lowercase (for XML compatibility)",
});

// Checks that `log` starts with the help text and returns what follows it.
std::string AfterHelp(const std::string& log) {
  const std::string first = "Velmora Pressloom v1.0\r\n";
  EXPECT_EQ(first, log.substr(0, first.size()));
  const std::size_t copyrightEnd = log.find("\r\n", first.size());
  EXPECT_NE(std::string::npos, copyrightEnd);
  EXPECT_GT(copyrightEnd, first.size()) << "a copyright line";
  const std::size_t rest = copyrightEnd + 2;
  EXPECT_EQ(HelpAfterCopyright, log.substr(rest, HelpAfterCopyright.size()));
  return log.substr(rest + HelpAfterCopyright.size());
}

TEST_F(RunTest, RunProgramHelpThenTheDefaultScript) {
  WriteFile("all.mak", "; nothing\r\n");
  // The character after "/" or "-" selects the help, and what follows it is ignored. Help does not
  // end the run: the default script still runs and the status is 0.
  for (const std::string& option : {"/?"s, "-?"s, "/?anything"s}) {
    SCOPED_TRACE(option);
    out_.clear();
    EXPECT_EQ(0, RunProgram({option}));
    EXPECT_EQ(Log({"Building all.mak ...", "Done."}), AfterHelp(out_));
  }
}

TEST_F(RunTest, RunProgramWithoutArgumentsRunsAllMak) {
  EXPECT_EQ(1, RunProgram({}));
  EXPECT_EQ(Log({"Building all.mak ...", "File not found: all.mak"}), out_);
  out_.clear();
  WriteFile("all.mak", "");
  EXPECT_EQ(0, RunProgram({}));
  EXPECT_EQ(Log({"Building all.mak ...", "Done."}), out_);
}

struct OptionCase {
  const char* why;
  std::vector<std::string> args;
  std::string log;  // before the default script's lines
  int level;
  bool lower;
};

// A rejected setting neither changes the level nor fails the run, so {"/c2", "/c22"} ends at level
// 2 with status 0. After "/c" exactly one of 0, 1 and 2 must follow, while "/lower" counts as "/l"
// with the rest ignored.
const OptionCase OptionCases[] = {
    {"/c1", {"/c1"}, Log({"Compression set to level 1"}), 1, false},
    {"-c2 is /c2", {"-c2"}, Log({"Compression set to level 2"}), 2, false},
    {"/c0 after /c2",
     {"/c2", "/c0"},
     Log({"Compression set to level 2", "Compression set to level 0"}),
     0,
     false},
    {"/c3 is rejected and the level stays",
     {"/c1", "/c3"},
     Log({"Compression set to level 1", "Invalid compression setting"}),
     1,
     false},
    {"/c alone is rejected", {"/c"}, Log({"Invalid compression setting"}), 0, false},
    {"/c22 is rejected",
     {"/c2", "/c22"},
     Log({"Compression set to level 2", "Invalid compression setting"}),
     2,
     false},
    {"/cx is rejected", {"/cx"}, Log({"Invalid compression setting"}), 0, false},
    {"/l", {"/l"}, Log({"Tag lowercasing enabled"}), 0, true},
    {"/lower is /l", {"/lower"}, Log({"Tag lowercasing enabled"}), 0, true},
    {"-l and /c1 together",
     {"-l", "/c1"},
     Log({"Tag lowercasing enabled", "Compression set to level 1"}),
     1,
     true},
};

TEST_F(RunTest, RunProgramOptions) {
  WriteFile("all.mak", "");
  for (const OptionCase& c : OptionCases) {
    SCOPED_TRACE(c.why);
    // The level and the tag setting live in State and are still there after a run. The "/c alone"
    // case expects 0, though the case before it ends at 1.
    ResetRunState();
    out_.clear();
    EXPECT_EQ(0, RunProgram(c.args));
    EXPECT_EQ(c.log + Log({"Building all.mak ...", "Done."}), out_);
    EXPECT_EQ(c.level, State.CompressLevel);
    EXPECT_EQ(c.lower, State.LowerTags);
  }
}

struct UnknownCase {
  const char* why;
  std::vector<std::string> args;
  std::string log;
};

// Letters are matched by case, and a path that starts with "/" is read as an option. Arguments act
// in order: what stands before the unknown option has taken effect, what follows does not, and
// "Done." is missing.
const UnknownCase UnknownCases[] = {
    {"capital C", {"/C2"}, Log({"Error: unknown command-line option (/C2)"})},
    {"capital L", {"-L"}, Log({"Error: unknown command-line option (-L)"})},
    {"another letter", {"/x"}, Log({"Error: unknown command-line option (/x)"})},
    {"a name after a slash",
     {"/x/site.mak"},
     Log({"Error: unknown command-line option (/x/site.mak)"})},
    {"a lone slash", {"/"}, Log({"Error: unknown command-line option (/)"})},
    {"a lone dash", {"-"}, Log({"Error: unknown command-line option (-)"})},
    {"two dashes", {"--help"}, Log({"Error: unknown command-line option (--help)"})},
    {"scripts before it have run",
     {"a.mak", "/x", "a.mak"},
     Log({"Building a.mak ...", "Error: unknown command-line option (/x)"})},
    {"options before it have acted",
     {"/c1", "/q"},
     Log({"Compression set to level 1", "Error: unknown command-line option (/q)"})},
};

TEST_F(RunTest, RunProgramUnknownOptionStops) {
  WriteFile("a.mak", "");
  WriteFile("all.mak", "");
  for (const UnknownCase& c : UnknownCases) {
    SCOPED_TRACE(c.why);
    ResetRunState();
    out_.clear();
    EXPECT_EQ(1, RunProgram(c.args));
    EXPECT_EQ(c.log, out_);
  }
}

TEST_F(RunTest, RunProgramOptionsActOnTheScriptsAfterThem) {
  WriteFile("page.tpl", "<B>a  b</B>");
  WriteFile("a.mak", "~page.tpl>a.html\r\n");
  WriteFile("b.mak", "~page.tpl>b.html\r\n");
  EXPECT_EQ(0, RunProgram({"/c1", "a.mak", "/c0", "/l", "b.mak"}));
  EXPECT_EQ(
      Log({"Compression set to level 1", "Building a.mak ...", " Making a.html ...",
           "  Processing page.tpl ...", "Compression set to level 0", "Tag lowercasing enabled",
           "Building b.mak ...", " Making b.html ...", "  Processing page.tpl ...", "Done."}),
      out_);
  // a.mak ran at level 1 with its tags kept, b.mak at level 0 with tags lowered, so its two blanks
  // stay.
  EXPECT_EQ("<B>a b</B>", ReadFile("a.html"));
  EXPECT_EQ("<b>a  b</b>", ReadFile("b.html"));
}

TEST_F(RunTest, RunProgramOptionsAfterTheLastScriptActOnTheDefault) {
  WriteFile("page.tpl", "a  b");
  WriteFile("all.mak", "~page.tpl>index.html\r\n");
  EXPECT_EQ(0, RunProgram({"/c2"}));
  EXPECT_EQ("a b", ReadFile("index.html"));
}

TEST_F(RunTest, RunProgramRunsEveryScriptNamedAndNotTheDefault) {
  WriteFile("a.mak", "");
  WriteFile("all.mak", "x\r\n");  // would stop the run
  EXPECT_EQ(0, RunProgram({"a.mak", "a.mak"}));
  EXPECT_EQ(Log({"Building a.mak ...", "Building a.mak ...", "Done."}), out_);
}

TEST_F(RunTest, RunProgramEmptyArgumentIsAScriptName) {
  WriteFile("all.mak", "");
  // An empty argument has no first character to make it an option. It counts as a named script, so
  // all.mak is not run although it exists.
  EXPECT_EQ(1, RunProgram({""}));
  EXPECT_EQ(Log({"Building  ...", "File not found: "}), out_);
}

TEST_F(RunTest, RunProgramScriptCountDoesNotWrap) {
  WriteFile("a.mak", "");
  WriteFile("all.mak", "x\r\n");  // would stop the run
  // A count held in 8 bits would be 0 again after 256 scripts, and the default script would run as
  // if none had been named.
  const std::vector<std::string> args(256, "a.mak");
  EXPECT_EQ(0, RunProgram(args));
  std::string want;
  for (int i = 0; i < 256; ++i) want += "Building a.mak ...\r\n";
  EXPECT_EQ(want + "Done.\r\n", out_);
  EXPECT_EQ(256u, State.ScriptCount);
}

TEST_F(RunTest, RunProgramStopsAtAFailingScript) {
  WriteFile("a.mak", "; ok\r\n\r\nx\r\n");
  WriteFile("b.mak", "");
  EXPECT_EQ(1, RunProgram({"a.mak", "b.mak"}));
  EXPECT_EQ(Log({"Building a.mak ...", "Error in a.mak on line 3"}), out_);
}

// Standard error into a file for the length of one test.
class StandardErrorToFile {
 public:
  // Redirects descriptor 2 itself, so the report is caught whether it goes through a stream or a
  // plain write. The first dup keeps the old target, which dup2 would otherwise drop; the file's
  // own descriptor can then be closed, since 2 holds the file open.
  StandardErrorToFile() {
    saved_ = ::dup(2);
    const int file = ::open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0666);
    ::dup2(file, 2);
    ::close(file);
  }
  // Restores first and closes the duplicate after; the other way round the old target would be
  // lost.
  ~StandardErrorToFile() {
    ::dup2(saved_, 2);
    ::close(saved_);
  }

 private:
  int saved_;
};

TEST_F(RunTest, RunProgramReportsAFailureOfTheSystemOnStandardError) {
  WriteFile("page.tpl", "x");
  // The folder no/such does not exist, so the page cannot be created. That is a failure of the
  // system, not an error in the script, hence a report on standard error and none in the log.
  WriteFile("a.mak", "~page.tpl>no/such/page.html\r\n");
  int status;
  {
    // The block ends the redirection before the checks run and the report is read.
    StandardErrorToFile redirect;
    status = RunProgram({"a.mak"});
  }
  EXPECT_EQ(1, status);
  EXPECT_EQ(Log({"Building a.mak ...", " Making no/such/page.html ..."}), out_) << "no Done.";
  const std::string report = ReadFile("stderr.txt");
  EXPECT_NE(std::string::npos, report.find("no/such/page.html")) << report;
  EXPECT_EQ('\n', report.back());
  EXPECT_EQ(report.size() - 1, report.find('\n')) << "one line";
}

TEST_F(RunTest, RunProgramInputErrorsWriteNothingOnStandardError) {
  {
    StandardErrorToFile redirect;
    EXPECT_EQ(1, RunProgram({"missing.mak"}));
  }
  // The missing script is reported in the log instead. stderr.txt exists all the same, because
  // O_CREAT makes it even when nothing is written.
  EXPECT_EQ("", ReadFile("stderr.txt"));
}

#if defined(__SANITIZE_ADDRESS__)
// GCC defines __SANITIZE_ADDRESS__, and Clang answers through __has_feature. That call stands in
// an #if of its own because a preprocessor without __has_feature could not parse it in the same
// condition as the defined() test.
constexpr bool UnderAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool UnderAddressSanitizer = true;
#else
constexpr bool UnderAddressSanitizer = false;
#endif
#else
constexpr bool UnderAddressSanitizer = false;
#endif

// Runs the default script with at most 1 GiB of address space and exits
// with the status of the run.
[[noreturn]] void RunWithAddressSpaceCap() {
  const rlim_t cap = rlim_t{1} << 30;
  rlimit limit{};
  limit.rlim_cur = cap;
  limit.rlim_max = cap;
  ::setrlimit(RLIMIT_AS, &limit);
  // _Exit ends the child without exit handlers or static destructors, so no further cleanup runs
  // under the cap and the status is that of the run.
  std::_Exit(RunProgram({}));
}

// A value that doubles forty times from 64 KiB cannot be held where a text
// is held whole, as a template's name is: the run ends like a failure of the
// system, without "Done.". (A page is made in pieces and never holds it.) It
// runs in a child process whose address space is capped, so the rest of the
// machine never feels it.
TEST_F(RunTest, RunProgramOutOfMemoryEndsTheRun) {
  if (UnderAddressSanitizer) GTEST_SKIP() << "the sanitizer needs the address space";
  // v0 has 65,536 bytes and each further value is the one before it twice: v14 would be 2^30
  // bytes, as much as the whole cap, and v40 2^56. The file itself stays small, since a line holds
  // just two references.
  std::string vars = "$v0\n" + std::string(1 << 16, 'x') + "\n$\n";
  for (int i = 1; i <= 40; ++i) {
    vars += "v" + std::to_string(i) + "=^v" + std::to_string(i - 1) + "^^v" +
            std::to_string(i - 1) + "^\n";
  }
  vars += "name=^v40^\n";
  WriteFile("v.var", vars);
  WriteFile("big.tpl", "~name~");
  WriteFile("all.mak", "%v.var\n~big.tpl>big.html\n");
  // "memory" is matched against what the child writes on standard error.
  EXPECT_EXIT(RunWithAddressSpaceCap(), testing::ExitedWithCode(1), "memory");
  EXPECT_EQ("", ReadFile("big.html"));
}

}  // namespace
}  // namespace prsloom
