// The progress log: indentation by depth, the operation frame, the nesting
// limit and the fatal stop.
#include "text/progress_log.h"

#include <gtest/gtest.h>

#include <string>

#include "text/run_state.h"
#include "test_support.h"
#include "text/fatal_stop.h"

namespace prsloom {
namespace {

using namespace std::string_literals;

TEST_F(RunTest, WriteLogLineIndentsByTheDepth) {
  for (int depth : {0, 1, 3, 255}) {
    SCOPED_TRACE(depth);
    out_.clear();
    State.NestDepth = depth;
    WriteIndent();
    // WriteIndent writes the blanks alone, without a line end.
    EXPECT_EQ(std::string(static_cast<std::size_t>(depth), ' '), out_);
    out_.clear();
    WriteLogLine("text");
    EXPECT_EQ(std::string(static_cast<std::size_t>(depth), ' ') + "text\r\n", out_);
    out_.clear();
    // A plain line ignores the depth, which is still set from above.
    WritePlainLine("plain");
    EXPECT_EQ("plain\r\n", out_);
  }
}

TEST_F(RunTest, WriteLogLineKeepsEveryByte) {
  State.NestDepth = 1;
  WriteLogLine("a\0\r\n\xff"s);
  WriteLogLine("");
  // Line ends inside the text get no indent of their own: one blank goes before each call's text
  // and one CR LF after it, even when the text is empty.
  EXPECT_EQ(" a\0\r\n\xff\r\n \r\n"s, out_);
}

TEST_F(RunTest, StopWithErrorWritesTheLineAndStops) {
  State.NestDepth = 2;
  try {
    StopWithError("Error in a.mak on line 3");
    FAIL() << "no stop";
  } catch (const FatalStop& stop) {
    EXPECT_EQ("", stop.report) << "an input error has no report for standard error";
  }
  EXPECT_EQ(Log({"  Error in a.mak on line 3"}), out_);
}

TEST_F(RunTest, OperationFrameRaisesAndRestoresTheDepth) {
  BeginOperation("Building ", "a.mak");
  BeginOperation("Loading ", "v.var");
  // The depth starts at -1, so the outermost operation runs at 0 and its start line has no indent;
  // the second one raises it to 1.
  EXPECT_EQ(1, State.NestDepth);
  EndOperation();
  BeginOperation("Making ", "");
  EndOperation();
  EndOperation();
  EXPECT_EQ(-1, State.NestDepth);
  // An empty name still leaves the blanks on both sides of it, hence the two before the dots.
  EXPECT_EQ(Log({"Building a.mak ...", " Loading v.var ...", " Making  ..."}), out_);
}

TEST_F(RunTest, BeginOperationAtTheNestingLimit) {
  State.NestDepth = 254;
  BeginOperation("Building ", "deep.mak");
  EXPECT_EQ(255, State.NestDepth);
  EXPECT_EQ(std::string(255, ' ') + "Building deep.mak ...\r\n", out_);
  out_.clear();
  // Depth 256 would be one too deep: no start line, only the reason.
  EXPECT_THROW(BeginOperation("Building ", "deeper.mak"), FatalStop);
  // The refused operation's reason is indented by 255, the depth of the operation that tried to
  // start it.
  EXPECT_EQ(std::string(255, ' ') + "Nesting too deep: deeper.mak\r\n", out_);
}

TEST_F(RunTest, RequireInputFile) {
  WriteFile("a.mak", "");
  MakeFolder("dir.mak");
  RequireInputFile("a.mak");
  EXPECT_EQ("", out_);
  // A folder is no input file, though it exists. The last name holds a NUL: cut there, as a C
  // string would be, it would match the existing a.mak, so it must be refused and logged in full.
  for (const std::string& name : {""s, "dir.mak"s, "none.mak"s, "a.mak\0x"s}) {
    SCOPED_TRACE(name);
    out_.clear();
    State.NestDepth = 3;
    EXPECT_THROW(RequireInputFile(name), FatalStop);
    EXPECT_EQ("   File not found: " + name + "\r\n", out_);
  }
}

}  // namespace
}  // namespace prsloom
