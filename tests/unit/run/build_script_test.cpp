// The build-script interpreter: line rules, includes, dispatch and the line
// numbers of errors.
#include "run/build_script.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "text/run_state.h"
#include "test_support.h"
#include "text/disk.h"
#include "text/fatal_stop.h"
#include "vars/var_table.h"

namespace prsloom {
namespace {

using namespace std::string_literals;

// One script and the error it must stop with. The script is written as s.mak, and the error is the
// whole second line of the log, so a wrong line number fails the case.
struct BadLineCase {
  const char* why;
  std::string script;
  std::string error;
};

const BadLineCase BadLineCases[] = {
    {"a comment and an empty line count", "; note\r\n\r\nx\r\n", "Error in s.mak on line 3"},
    {"a line of blanks", "  \n", "Error in s.mak on line 1"},
    {"a blank before a directive", " #a.mak\n", "Error in s.mak on line 1"},
    {"a tab before a directive", "\t;\n", "Error in s.mak on line 1"},
    {"a directive character later in the line", "a#b\n", "Error in s.mak on line 1"},
    {"LF and CR LF lines count alike", "\n\r\n;\n\r\n=\n", "Error in s.mak on line 5"},
    {"a CR alone ends no line", ";\r\rx\nbad\n", "Error in s.mak on line 2"},
    {"a last line without line end", ";\nbad", "Error in s.mak on line 2"},
    {"a Ctrl-Z inside a line: the line before it runs", ";\nbad\x1a;\n",
     "Error in s.mak on line 2"},
    {"a NUL as first character", "\0\n"s, "Error in s.mak on line 1"},
    {"a high byte as first character", "\xef\xbb\xbf;\n", "Error in s.mak on line 1"},
};

TEST_F(RunTest, BuildScriptBadLines) {
  for (const BadLineCase& c : BadLineCases) {
    SCOPED_TRACE(c.why);
    // The expected log is unindented, which needs depth -1 at the start, so no case may depend on
    // what the previous throw left behind.
    ResetRunState();
    out_.clear();
    WriteFile("s.mak", c.script);
    EXPECT_THROW(BuildScript("s.mak"), FatalStop);
    EXPECT_EQ(Log({"Building s.mak ...", c.error}), out_);
  }
}

TEST_F(RunTest, BuildScriptCtrlZEndsTheScript) {
  // The literal is split after \x1a because a hex escape takes every hex digit that follows, and
  // "bad" is made of three.
  WriteFile("s.mak",
            ";\r\n\x1a"
            "bad\r\nbad\r\n");
  BuildScript("s.mak");
  // Here the Ctrl-Z follows a valid comment on the same line, so the script ends normally and the
  // "bad" line is never reached.
  WriteFile("t.mak", ";\r\n;\x1a\r\nbad\r\n");
  BuildScript("t.mak");
  EXPECT_EQ(Log({"Building s.mak ...", "Building t.mak ..."}), out_);
  EXPECT_EQ(-1, State.NestDepth);
}

TEST_F(RunTest, BuildScriptMissing) {
  MakeFolder("dir.mak");
  for (const std::string& name : {"none.mak"s, "dir.mak"s, ""s}) {
    SCOPED_TRACE(name);
    out_.clear();
    // Set again for each name, as the call ends in a throw. Starting from 1, the script is at
    // depth 2, hence the two blanks before both messages.
    State.NestDepth = 1;
    EXPECT_THROW(BuildScript(name), FatalStop);
    EXPECT_EQ(Log({"  Building " + name + " ...", "  File not found: " + name}), out_);
  }
}

TEST_F(RunTest, BuildScriptIncludes) {
  WriteFile("all.mak", "%v.var\r\n#^sub^.mak\r\n~p.tpl>p.html\r\n");
  WriteFile("v.var", "sub=inner\r\n");
  WriteFile("inner.mak", "; included\r\n#leaf.mak\r\n~p.tpl>q.html");
  WriteFile("leaf.mak", "");
  WriteFile("p.tpl", "P");
  BuildScript("all.mak");
  EXPECT_EQ(Log({"Building all.mak ...", " Loading v.var ...", " Building inner.mak ...",
                 "  Building leaf.mak ...", "  Making q.html ...", "   Processing p.tpl ...",
                 " Making p.html ...", "  Processing p.tpl ..."}),
            out_);
  EXPECT_EQ("P", ReadFile("q.html"));
  EXPECT_EQ(-1, State.NestDepth);
}

// Unlike a lone "%", a lone "#" has no special meaning: it is an include whose name is empty, and
// fails as a missing file.
TEST_F(RunTest, BuildScriptLoneHashIncludesTheEmptyName) {
  WriteFile("s.mak", "#\r\n");
  EXPECT_THROW(BuildScript("s.mak"), FatalStop);
  EXPECT_EQ(Log({"Building s.mak ...", " Building  ...", " File not found: "}), out_);
}

// The blank after "%" is already a name, so this is a load that fails and not a clear: "kept" must
// still be found.
TEST_F(RunTest, BuildScriptPercentBlankLoadsTheBlankName) {
  SetVar("kept", "1");
  WriteFile("s.mak", "% \r\n");
  EXPECT_THROW(BuildScript("s.mak"), FatalStop);
  EXPECT_EQ(Log({"Building s.mak ...", " Loading   ...", " File not found:  "}), out_);
  EXPECT_EQ(1u, FindVar("kept"));
}

// The clear shows only through the next line, where ^gone^ no longer expands. The name is expanded
// before the include starts, so there is no second "Building" line.
TEST_F(RunTest, BuildScriptLonePercentClears) {
  SetVar("gone", "1");
  WriteFile("s.mak", "%\r\n#^gone^\r\n");
  EXPECT_THROW(BuildScript("s.mak"), FatalStop);
  EXPECT_EQ(Log({"Building s.mak ...", "s.mak: Undeclared var (gone)"}), out_);
}

// The name is 1004 characters long and is cut to 1000, which drops exactly ".mak".
TEST_F(RunTest, BuildScriptIncludeNameStopsAtMaxFieldLen) {
  WriteFile("s.mak", "#" + std::string(1000, 'n') + ".mak\r\n");
  EXPECT_THROW(BuildScript("s.mak"), FatalStop);
  EXPECT_EQ(Log({"Building s.mak ...", " Building " + std::string(1000, 'n') + " ...",
                 " File not found: " + std::string(1000, 'n')}),
            out_);
}

TEST_F(RunTest, BuildScriptIncludingItselfStopsAtTheNestingLimit) {
  WriteFile("self.mak", "#self.mak\r\n");
  EXPECT_THROW(BuildScript("self.mak"), FatalStop);
  std::string want;
  // Depths 0 to 255 give 256 start lines. The next include is refused before its own start line,
  // so the error is indented by 255, the depth of the script that asked for it.
  for (std::size_t depth = 0; depth <= 255; ++depth) {
    want += std::string(depth, ' ') + "Building self.mak ...\r\n";
  }
  want += std::string(255, ' ') + "Nesting too deep: self.mak\r\n";
  EXPECT_EQ(want, out_);
}

// Line numbers never wrap: a line past the 65536th is named by its number.
TEST_F(RunTest, BuildScriptLineNumbersDoNotWrap) {
  std::string script;
  for (int i = 0; i < 70000; ++i) script += ";\r\n";
  WriteFile("long.mak", script + "bad\r\n");
  EXPECT_THROW(BuildScript("long.mak"), FatalStop);
  EXPECT_EQ(Log({"Building long.mak ...", "Error in long.mak on line 70001"}), out_);
}

TEST_F(RunTest, BuildScriptReadFailureIsReported) {
  WriteFile("s.mak", ";\r\n");
  FailIoCall(2, EIO);  // the open succeeds, the read fails
  try {
    BuildScript("s.mak");
    FAIL() << "the failed read went unnoticed";
  } catch (const FatalStop& stop) {
    EXPECT_NE(std::string::npos, stop.report.find("s.mak")) << stop.report;
  }
  // The read error travels in the exception's report, so the log holds just the start line.
  EXPECT_EQ(Log({"Building s.mak ..."}), out_);
}

}  // namespace
}  // namespace prsloom
