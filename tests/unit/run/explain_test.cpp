// Explanations in-process: the promise that explanations never change the log or the status, and
// that nothing is recorded while they are off.
#include "run/explain.h"

#include <gtest/gtest.h>

#include <string>

#include "text/run_state.h"
#include "run/program.h"
#include "test_support.h"
#include "text/console.h"

namespace prsloom {
namespace {

using namespace std::string_literals;

// A run with explanations on writes the same log and ends with the same
// status as with them off; only standard error differs.
TEST_F(RunTest, ExplanationsChangeNothingButStandardError) {
  WriteFile("all.mak", "%v.var\r\n~page.tpl>index.html\r\n");
  WriteFile("v.var", "$body\r\n2^3=8\r\n$\r\n");
  WriteFile("page.tpl", "<p>^body^</p>");
  ASSERT_EQ(1, RunProgram({}));
  const std::string quiet = out_;
  EXPECT_EQ(StopKind::None, State.Stop.Kind);  // nothing recorded while off

  ResetRunState();
  out_.clear();
  State.Explain = true;
  std::string err;
  CaptureErr(&err);
  const int status = RunProgram({});
  CaptureErr(nullptr);
  EXPECT_EQ(1, status);
  EXPECT_EQ(quiet, out_);
  EXPECT_EQ(ReadFile("index.html"), "");
  // The "^" stands in line 2 of the variable file, the first line of the value.
  EXPECT_EQ(0u, err.find("v.var:2:2: error: this \"^\" has no closing \"^\"\n")) << err;
}

// An error after a reference that an immediate definition appends to is
// placed in the line as written, whether the old value is plain or not.
TEST_F(RunTest, AnErrorInAnAppendStandsInItsLine) {
  for (const char* old : {"a", "~"}) {
    SCOPED_TRACE(old);
    ResetRunState();
    out_.clear();
    WriteFile("all.mak", "%v.var\r\n");
    WriteFile("v.var", "p="s + old + "\r\np:=^p^^nope^\r\n");
    State.Explain = true;
    std::string err;
    CaptureErr(&err);
    EXPECT_EQ(1, RunProgram({}));
    CaptureErr(nullptr);
    EXPECT_EQ(Log({"Building all.mak ...", " Loading v.var ...", " v.var: Undeclared var (nope)"}),
              out_);
    EXPECT_EQ(0u, err.find("v.var:2:7: error:")) << err;
  }
}

// The origin of a definition is kept only while explanations are on.
TEST_F(RunTest, DefinitionsKeepTheirPlaceWhileExplaining) {
  WriteFile("v.var", "; c\r\ntitle=Home\r\n");
  WriteFile("all.mak", "%v.var\r\n");
  State.Explain = true;
  ASSERT_EQ(0, RunProgram({}));
  ASSERT_EQ(1u, State.VarTable.size());
  const VarEntry& entry = State.VarTable[0];
  EXPECT_EQ("v.var", State.SourceNames.at(entry.OriginFile));
  EXPECT_EQ(2u, entry.OriginLine);
  EXPECT_EQ(7u, entry.OriginColumn);
  EXPECT_EQ('=', entry.OriginForm);
}

}  // namespace
}  // namespace prsloom
