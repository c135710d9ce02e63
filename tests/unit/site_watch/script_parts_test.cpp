#include "site_watch/script_parts.h"

#include "test_support.h"

namespace prsloom {
namespace {

class ScriptPartsTest : public RunTest {};

// Which scripts run as parts: every line a comment, empty or a plain include,
// two includes at least, each of a script that starts by emptying the table.
TEST_F(ScriptPartsTest, OnlyIncludesOfScriptsThatStartAfresh) {
  WriteFile("a.mak", "%\r\n~a.tpl>out/a.html\r\n");
  WriteFile("b.mak", "; the second part\n\n%\n~b.tpl>out/b.html\n");
  WriteFile("keeps.mak", "%site.var\n%\n");  // loads a file before it empties the table
  WriteFile("late.mak", "~x.tpl>out/x.html\n%\n");
  WriteFile("blank.mak", " %\n");
  MakeFolder("folder.mak");
  const struct {
    std::string_view allMak;
    std::vector<std::string> parts;
  } cases[] = {
      {"#a.mak\n#b.mak\n", {"a.mak", "b.mak"}},
      {"; parts\r\n\r\n#a.mak\r\n;\r\n#b.mak", {"a.mak", "b.mak"}},
      // A CR vanishes wherever it stands, as prsloom reads a line.
      {"#a.m\rak\n#b.mak\n", {"a.mak", "b.mak"}},
      // A Ctrl-Z ends the file: the line after it is never read.
      {"#a.mak\n#b.mak\n\x1a" "~x.tpl>out/x.html\n", {"a.mak", "b.mak"}},
      {"#a.mak\n#b.mak\x1a" ".old\n", {"a.mak", "b.mak"}},
      {"#a.mak\n", {}},                        // one part is one run
      {"#a.mak\n#a.mak\n", {"a.mak", "a.mak"}},  // twice, as prsloom would run it
      {"#a.mak\n%site.var\n#b.mak\n", {}},     // a directive of its own
      {"#a.mak\n #b.mak\n", {}},               // a blank first: no directive
      {"#a.mak\n#^part^.mak\n", {}},           // a name that expands
      {"#a.mak\n#b~c~.mak\n", {}},
      {"#a.mak\n#\n", {}},
      // As an argument of prsloom these would be options.
      {"#a.mak\n#-b.mak\n", {}},
      {"#a.mak\n#/tmp/b.mak\n", {}},
      {"#a.mak\n#keeps.mak\n", {}},
      {"#a.mak\n#late.mak\n", {}},
      {"#a.mak\n#blank.mak\n", {}},
      {"#a.mak\n#missing.mak\n", {}},
      {"#a.mak\n#folder.mak\n", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    WriteFile("all.mak", c.allMak);
    EXPECT_EQ(c.parts, ScriptParts("all.mak")) << c.allMak;
  }
  EXPECT_EQ(std::vector<std::string>{}, ScriptParts("no-such.mak"));
}

// The log of one run of all.mak: each part one level deeper, one "Done.".
TEST(JoinPartLogs, NestsEachPartUnderTheScript) {
  const std::vector<std::string> logs = {
      Log({"Building a.mak ...", " Making out/a.html ...", "  Processing a.tpl ...", "Done."}),
      Log({"Building b.mak ...", " Loading b.var ...", "Done."})};
  EXPECT_EQ(Log({"Building all.mak ...", " Building a.mak ...", "  Making out/a.html ...",
                 "   Processing a.tpl ...", " Building b.mak ...", "  Loading b.var ...", "Done."}),
            JoinPartLogs("all.mak", logs, true));
  // A part that failed ends the log where it stopped, even within a line.
  const std::vector<std::string> failed = {
      logs[0], Log({"Building b.mak ...", " b.mak: Undeclared var (x)"}) + "Build"};
  EXPECT_EQ(Log({"Building all.mak ...", " Building a.mak ...", "  Making out/a.html ...",
                 "   Processing a.tpl ...", " Building b.mak ...", "  b.mak: Undeclared var (x)"}) +
                " Build",
            JoinPartLogs("all.mak", failed, false));
}

}  // namespace
}  // namespace prsloom
