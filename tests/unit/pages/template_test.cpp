// Templates: read whole as bytes, expanded with their own name as context,
// one "Processing" level deeper per file reference.
#include "pages/template.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "run/run_state.h"
#include "test_support.h"
#include "text/disk.h"
#include "text/fatal_stop.h"
#include "vars/var_table.h"

namespace prsloom {
namespace {

using namespace std::string_literals;

TEST_F(RunTest, ProcessTemplateKeepsEveryByte) {
  const std::string bytes =
      "line\r\nnext\rend\n\x1a"
      "after\0\xff"s;
  WriteFile("t.tpl", bytes);
  WriteFile("empty.tpl", "");
  EXPECT_EQ(bytes, ProcessTemplate("t.tpl"));
  EXPECT_EQ("", ProcessTemplate("empty.tpl"));
  EXPECT_EQ(Log({"Processing t.tpl ...", "Processing empty.tpl ..."}), out_);
  EXPECT_EQ(-1, State.NestDepth);
}

TEST_F(RunTest, ProcessTemplateExpands) {
  WriteFile("t.tpl", "<title>^title^</title>\x1a^x^");
  SetVar("title", "Home");
  SetVar("x", "X");
  State.NestDepth = 1;
  EXPECT_EQ("<title>Home</title>\x1aX", ProcessTemplate("t.tpl"));
  EXPECT_EQ(Log({"  Processing t.tpl ..."}), out_);
  EXPECT_EQ(1, State.NestDepth);
}

TEST_F(RunTest, ProcessTemplateMissing) {
  MakeFolder("folder.tpl");
  for (const std::string& name : {"none.tpl"s, "folder.tpl"s, ""s}) {
    SCOPED_TRACE(name);
    out_.clear();
    State.NestDepth = 1;
    EXPECT_THROW(ProcessTemplate(name), FatalStop);
    EXPECT_EQ(Log({"  Processing " + name + " ...", "  File not found: " + name}), out_);
  }
}

TEST_F(RunTest, ProcessTemplateIncludesOneLevelDeeperEach) {
  WriteFile("page.tpl", "<body>~menu~</body>~foot~");
  WriteFile("menu.tpl", "[~item~|~item~]");
  WriteFile("item.tpl", "^n^");
  WriteFile("foot.tpl", "(end)");
  SetVar("menu", "menu.tpl");
  SetVar("item", "item.tpl");
  SetVar("foot", "foot.tpl");
  SetVar("n", "i");
  State.NestDepth = 0;
  EXPECT_EQ("<body>[i|i]</body>(end)", ProcessTemplate("page.tpl"));
  EXPECT_EQ(
      Log({" Processing page.tpl ...", "  Processing menu.tpl ...", "   Processing item.tpl ...",
           "   Processing item.tpl ...", "  Processing foot.tpl ..."}),
      out_);
  EXPECT_EQ(0, State.NestDepth);
}

TEST_F(RunTest, ProcessTemplateErrorNamesTheIncludedTemplate) {
  WriteFile("page.tpl", "~menu~");
  WriteFile("menu.tpl", "ok\n^missing^");
  SetVar("menu", "menu.tpl");
  State.NestDepth = 1;
  EXPECT_THROW(ProcessTemplate("page.tpl"), FatalStop);
  EXPECT_EQ(Log({"  Processing page.tpl ...", "   Processing menu.tpl ...",
                 "   menu.tpl: Undeclared var (missing)"}),
            out_);
}

// A template that includes itself starts a new count each time, so it is the
// nesting limit that ends it: no start line at depth 256.
TEST_F(RunTest, ProcessTemplateIncludingItselfStopsAtTheNestingLimit) {
  WriteFile("loop.tpl", "x~again~");
  SetVar("again", "loop.tpl");
  EXPECT_THROW(ProcessTemplate("loop.tpl"), FatalStop);
  std::string want;
  for (std::size_t depth = 0; depth <= 255; ++depth) {
    want += std::string(depth, ' ') + "Processing loop.tpl ...\r\n";
  }
  want += std::string(255, ' ') + "Nesting too deep: loop.tpl\r\n";
  EXPECT_EQ(want, out_);
}

// A cycle through a value and a template: each template's expansion starts its
// own count, so the value may be entered again there.
TEST_F(RunTest, ProcessTemplateCycleThroughAValue) {
  WriteFile("a.tpl", "^wrap^");
  SetVar("wrap", "<~file~>");
  SetVar("file", "a.tpl");
  State.NestDepth = 250;
  EXPECT_THROW(ProcessTemplate("a.tpl"), FatalStop);
  std::string want;
  for (std::size_t depth = 251; depth <= 255; ++depth) {
    want += std::string(depth, ' ') + "Processing a.tpl ...\r\n";
  }
  want += std::string(255, ' ') + "Nesting too deep: a.tpl\r\n";
  EXPECT_EQ(want, out_);
}

TEST_F(RunTest, ProcessTemplateReadFailureIsReported) {
  WriteFile("t.tpl", "abc");
  FailIoCall(2, EIO);  // the open succeeds, the read fails
  try {
    ProcessTemplate("t.tpl");
    FAIL() << "the failed read went unnoticed";
  } catch (const FatalStop& stop) {
    EXPECT_NE(std::string::npos, stop.report.find("t.tpl")) << stop.report;
  }
  EXPECT_EQ(Log({"Processing t.tpl ..."}), out_);
}

}  // namespace
}  // namespace prsloom
