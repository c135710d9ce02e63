// Explanations in-process: invisible bytes made visible, near spellings, and
// the promise that explanations never change the log or the status, and that
// nothing is recorded while they are off.
#include "run/explain.h"

#include <gtest/gtest.h>

#include <string>

#include "run/program.h"
#include "run/run_state.h"
#include "test_support.h"
#include "text/console.h"

namespace prsloom {
namespace {

using namespace std::string_literals;

struct VisibleCase {
  const char* why;
  std::string text;
  std::string want;
};

const VisibleCase VisibleCases[] = {
    {"plain text stays", "title=On bees", "title=On bees"},
    {"a byte-order mark", "\xEF\xBB\xBFsitename", "<BOM>sitename"},
    {"blanks at either end, not inside", "  a b ", "<SP><SP>a b<SP>"},
    {"a tab, a CR and a NUL", "a\tb\rc\0d"s, "a<TAB>b<CR>c<NUL>d"},
    {"a Ctrl-Z and DEL", "a\x1a\x7f", "a<0x1A><0x7F>"},
    {"UTF-8 letters stay", "caf\xC3\xA9", "caf\xC3\xA9"},
    {"a UTF-16 mark is no UTF-8", "\xFF\xFEt", "<0xFF><0xFE>t"},
    {"a cut UTF-8 sequence", "a\xC3", "a<0xC3>"},
    {"a no-break space",
     "a\xC2\xA0"
     "b",
     "a<NBSP>b"},
    {"only blanks", "  ", "<SP><SP>"},
};

TEST(VisibleText, Cases) {
  for (const VisibleCase& c : VisibleCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.want, VisibleText(c.text));
  }
}

struct DistanceCase {
  const char* why;
  const char* a;
  const char* b;
  std::size_t limit;
  std::size_t want;
};

const DistanceCase DistanceCases[] = {
    {"the same", "title", "title", 2, 0},
    {"letter case is no edit", "Title", "tITLE", 2, 0},
    {"one replaced", "title", "tiple", 2, 1},
    {"one inserted", "title", "titles", 2, 1},
    {"two neighbours swapped count once", "titel", "title", 2, 1},
    {"beyond the limit says limit + 1", "title", "header", 2, 3},
    {"lengths too far apart", "a", "abcdef", 2, 3},
    {"empty against short", "", "ab", 2, 2},
};

TEST(EditDistance, Cases) {
  for (const DistanceCase& c : DistanceCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.want, EditDistance(c.a, c.b, c.limit));
  }
}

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
