// Variable files: the file stem, every line form, includes, line numbers in
// errors, and the "%" directive of build scripts.
#include "vars/var_file.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "text/run_state.h"
#include "test_support.h"
#include "text/fatal_stop.h"
#include "vars/expand_text.h"
#include "vars/var_table.h"

namespace prsloom {
namespace {

using namespace std::string_literals;
using Table = std::vector<std::pair<std::string, std::string>>;

// The whole variable table, in entry order.
Table CurrentTable() {
  // Entry order is the order of first definition, so a test that compares this list checks
  // numbering, latest spelling and values together.
  Table table;
  for (const VarEntry& entry : State.VarTable) table.emplace_back(entry.Name, entry.Value);
  return table;
}

// The name goes straight to FileStem as text, so no such file has to exist.
struct StemCase {
  const char* why;
  std::string varFile, want;
};

// The part after the last backslash or colon is taken first, then cut before its first dot.
// "a:b\c:d.var" leaves "d.var" and gives "d", while "a.b\site" leaves "site", which has no dot and
// gives the empty stem, not "site". In "web.d/site.var" nothing counts as a delimiter, so the cut
// falls inside the folder name and gives "web".
const StemCase StemCases[] = {
    {"plain name", "site.var", "site"},
    {"cut before the first dot", "site.en.var", "site"},
    {"backslash is a delimiter", "dir\\site.en.var", "site"},
    {"colon is a delimiter", "c:site.var", "site"},
    {"the last delimiter of either kind", "a:b\\c:d.var", "d"},
    {"a forward slash is no delimiter", "web/site.var", "web/site"},
    {"a dot before a forward slash", "web.d/site.var", "web"},
    {"a dot only before the delimiter", "a.b\\site", ""},
    {"no dot at all", "site", ""},
    {"the empty name", "", ""},
    {"a name that starts with a dot", "dir\\.var", ""},
    {"a dot at the end", "site.", "site"},
    {"blanks stay", " my site .var", " my site "},
    {"a delimiter at the end", "site.var\\", ""},
};

TEST(FileStem, Cases) {
  for (const StemCase& c : StemCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.want, FileStem(c.varFile));
  }
}

// The wanted table is the whole one: an entry too many fails a case just as a wrong value does.
struct LinesCase {
  const char* why;
  std::string contents;  // of site.var
  Table want;
};

// Exactly as long as the limit, so whatever follows it in a value must be dropped. It has to stand
// above LinesCases, whose initializers read it: objects in one source file are initialized in the
// order they are defined.
const std::string Long1000(1000, 'v');

// A plain "=" stores its text unexpanded; ":=" expands it on the spot. In the first case b becomes
// "1" at once, c keeps "^a^", and a stays the first entry when redefined. Appends read the values
// of that moment: with p=a and q=b, p becomes "ab", and then q becomes "b" + "ab" = "bab". In the
// last case "^v^" and 997 x fill the 1000 characters, so "cut" is lost and the stored value is "a"
// and the 997 x.
const LinesCase LinesCases[] = {
    {"plain, immediate and plain again",
     "a=1\r\nb:=^a^\r\na=2\r\nc=^a^\r\n",
     {{"a", "2"}, {"b", "1"}, {"c", "^a^"}}},
    {"empty value, empty name, empty name with :=", "x=\n=v\n:=^x^w\n", {{"x", ""}, {"", "w"}}},
    {"nothing is trimmed", " a = b \n", {{" a ", " b "}}},
    {"only the first = splits", "a=b=c\n", {{"a", "b=c"}}},
    {":= wins over an earlier =", "a=b:=c\n", {{"a=b", "c"}}},
    {"the first := splits", "a:=b:=c\n", {{"a", "b:=c"}}},
    {"comments and empty lines", "; a=1\n\n;\nb=2\n", {{"b", "2"}}},
    {"the file stem", "!x=1\n!\n", {{"x=1", "site"}, {"", "site"}}},
    {"an immediate definition appends to the old value", "p=a\np:=^p^x\n", {{"p", "ax"}}},
    {"a plain definition that refers to itself is stored as written", "p=^p^x\n", {{"p", "^p^x"}}},
    {"the latest spelling of a name", "Title=1\nTITLE=2\n", {{"TITLE", "2"}}},
    {"multi-line value", "$text\none\r\ntwo\n$\nz=1\n", {{"text", "one\r\ntwo\r\n"}, {"z", "1"}}},
    {"multi-line lines are stored as written",
     "$t\n;x\na=b\n%nofile\n^und^\n$ \n$\n",
     {{"t", ";x\r\na=b\r\n%nofile\r\n^und^\r\n$ \r\n"}}},
    {"a lone $ opens the empty name", "$\nv\n$\n", {{"", "v\r\n"}}},
    {"an empty first line of a value", "$t\n\n$\n", {{"t", "\r\n"}}},
    {"a value opened on the last line is one line end", "a=1\n$t\n", {{"a", "1"}, {"t", "\r\n"}}},
    {"a value opened on a last line without line end", "$t", {{"t", "\r\n"}}},
    {"a value that reaches the end of the file", "$t\nx\ny", {{"t", "x\r\ny\r\n"}}},
    {"an immediately closed value", "$t\n$\n", {{"t", ""}}},
    {"Ctrl-Z ends the file", "a=1\x1a\nb=2\n", {{"a", "1"}}},
    {"Ctrl-Z ends a multi-line value",
     "$t\nx\n\x1a"
     "y\n$\n",
     {{"t", "x\r\n"}}},
    {"NUL and high bytes are data", "n\0=\xff\x1b\n"s, {{"n\0"s, "\xff\x1b"}}},
    {"a plain value stops at 1000 characters", "v=" + Long1000 + "tail\n", {{"v", Long1000}}},
    {"a name has no length limit", Long1000 + "n=1\n", {{Long1000 + "n", "1"}}},
    {"the stem rule's name stops at 1000 characters", "!" + Long1000 + "x\n", {{Long1000, "site"}}},
    // An immediate text that opens with a reference to its own name appends
    // to the value in place; each of these must come out as a copy would.
    {"appends, name by name", "p=a\nq=b\np:=^p^^q^\nq:=^q^^p^\n", {{"p", "ab"}, {"q", "bab"}}},
    {"appends under another spelling, which the name takes",
     "Items=a\nITEMS:=^items^b\n",
     {{"ITEMS", "ab"}}},
    {"the old value where the name comes again, also through a value",
     "p=a\nq=<^p^>\np:=^p^^p^^q^\np:=^p^\n",
     {{"p", "aa<a>"}, {"q", "<^p^>"}}},
    {"the own name later in the text", "p=a\np:=x^p^\n", {{"p", "xa"}}},
    {"another name first", "p=a\nq=b\np:=^q^^p^\n", {{"p", "ba"}, {"q", "b"}}},
    {"a name that only begins like it", "p=a\npp=b\np:=^pp^x\n", {{"p", "bx"}, {"pp", "b"}}},
    {"a value with a reference is expanded again before the tail",
     "q=1\np=^q^\np:=^p^x\n",
     {{"q", "1"}, {"p", "1x"}}},
    {"the own name cut at 1000 characters stays appended to",
     "v=a\nv:=^v^" + std::string(997, 'x') + "cut\n",
     {{"v", "a" + std::string(997, 'x')}}},
};

TEST_F(RunTest, LoadVarFileLineForms) {
  for (const LinesCase& c : LinesCases) {
    SCOPED_TRACE(c.why);
    // Without the reset, entries from the case before would show up in this case's table.
    ResetRunState();
    out_.clear();
    WriteFile("site.var", c.contents);
    LoadVarFile("site.var");
    EXPECT_EQ(c.want, CurrentTable());
    EXPECT_EQ(Log({"Loading site.var ..."}), out_);
    // A load works one level deeper than its caller and has to step back, or later log lines would
    // be indented too far.
    EXPECT_EQ(-1, State.NestDepth);
  }
}

TEST_F(RunTest, LoadVarFileLimitsAnImmediateTextBeforeItsExpansion) {
  SetVar("big", std::string(2000, 'b'));
  // The closing ^ is the 1000th character and just fits, so the reference survives while "cut" is
  // dropped. The limit does not apply to the result, which is 2995 characters long.
  const std::string text = std::string(995, 'x') + "^big^";  // 1000 characters
  WriteFile("v.var", "a:=" + text + "cut\n");
  LoadVarFile("v.var");
  EXPECT_EQ(std::string(995, 'x') + std::string(2000, 'b'), State.VarTable.at(1).Value);
}

// A tail that makes the value hold a "~" leaves it to be expanded again:
// the last line reads the template that the grown value refers to.
TEST_F(RunTest, LoadVarFileAppendedMarkerIsExpandedLater) {
  WriteFile("part.tpl", "<^n^>");
  // Step by step: p is "x", then "x~f", since a lone ~ stays as text, then "x~f~". Only now does
  // the stored value hold a complete file reference, and expanding it for r reads part.tpl with n
  // at 1.
  WriteFile("v.var", "n=1\nf=part.tpl\nt=~\np=x\np:=^p^^t^f\np:=^p^^t^\nr:=^p^\n");
  LoadVarFile("v.var");
  EXPECT_EQ("x~f~", State.VarTable.at(3).Value);
  EXPECT_EQ("x<1>", State.VarTable.at(4).Value);
}

TEST_F(RunTest, LoadVarFileStoredValuesFollowLaterDefinitions) {
  WriteFile("v.var", "a=1\nb:=^a^\nc=^a^\na=2\n");
  LoadVarFile("v.var");
  // b was fixed at "1" when its line was read; c still holds "^a^" and so follows the later a=2.
  EXPECT_EQ("1|2", ExpandText("s.mak", "^b^|^c^"));
}

TEST_F(RunTest, LoadVarFileImmediateTextCanReadATemplate) {
  WriteFile("part.tpl", "<^n^>");
  WriteFile("v.var", "n=1\nf=part.tpl\nx:=~f~\nn=2\n");
  LoadVarFile("v.var");
  // The template was read while n was still 1, so the later n=2 does not reach x.
  EXPECT_EQ("<1>", State.VarTable.at(2).Value);
  EXPECT_EQ(Log({"Loading v.var ...", " Processing part.tpl ..."}), out_);
}

// The log may be several lines, because an include writes its own before the stop.
struct StopCase {
  const char* why;
  std::string contents;  // of v.var, loaded at depth 0
  std::string log;       // after the "Loading v.var ..." line
};

const StopCase StopCases[] = {
    {"a line that fits no rule", "a=1\n;c\n\nnothing\n", Log({"Error in v.var on line 4"})},
    {"a line of blanks", "  \n", Log({"Error in v.var on line 1"})},
    {"the line count goes through multi-line values", "$t\none\ntwo\n$\nbad\n",
     Log({"Error in v.var on line 5"})},
    {"an undeclared variable in an immediate text", "a:=^nope^\n",
     Log({"v.var: Undeclared var (nope)"})},
    {"an undeclared variable after the own name", "p=a\np:=^p^^nope^\n",
     Log({"v.var: Undeclared var (nope)"})},
    {"an unterminated reference after the own name", "p=a\np:=^p^^x\n",
     Log({"v.var: Unterminated var reference"})},
    {"the own name undeclared", "p:=^p^x\n", Log({"v.var: Undeclared var (p)"})},
    {"the own reference cut at 1000 characters",
     std::string(999, 'n') + "=a\n" + std::string(999, 'n') + ":=^" + std::string(999, 'n') + "^\n",
     Log({"v.var: Unterminated var reference"})},
    {"an undeclared variable in an include name", "%^nope^\n",
     Log({"v.var: Undeclared var (nope)"})},
    {"a lone % loads the empty name", "%\n", Log({" Loading  ...", " File not found: "})},
    {"an include name stops at 1000 characters before its expansion",
     "%" + std::string(998, 'y') + "^s^\n", Log({"v.var: Unterminated var reference"})},
    {"an include is one level deeper", "%missing.var\n",
     Log({" Loading missing.var ...", " File not found: missing.var"})},
    {"% takes the rest as a name, = included", "%a=b\n",
     Log({" Loading a=b ...", " File not found: a=b"})},
    {"an error in an included file names that file and its own line", "a=1\nb=2\n%inc.var\n",
     Log({" Loading inc.var ...", " Error in inc.var on line 2"})},
};

TEST_F(RunTest, LoadVarFileStops) {
  // Written once for the last case, where the stop comes from the included file.
  WriteFile("inc.var", "x=1\nbad\n");
  for (const StopCase& c : StopCases) {
    SCOPED_TRACE(c.why);
    // Earlier cases define p, and the case that needs it undeclared would otherwise find it.
    ResetRunState();
    out_.clear();
    WriteFile("v.var", c.contents);
    EXPECT_THROW(LoadVarFile("v.var"), FatalStop);
    EXPECT_EQ(Log({"Loading v.var ..."}) + c.log, out_);
  }
}

TEST_F(RunTest, LoadVarFileMissing) {
  // The load goes to depth 2, hence two blanks. Its "Loading" line is written before the file is
  // found to be missing.
  State.NestDepth = 1;
  EXPECT_THROW(LoadVarFile("none.var"), FatalStop);
  EXPECT_EQ(Log({"  Loading none.var ...", "  File not found: none.var"}), out_);
}

TEST_F(RunTest, LoadVarFileIncludes) {
  // The include name is expanded when its line is reached, so dir has to be defined above it.
  WriteFile("main.var", "dir=sub\n%^dir^/inner.var\nafter=^inner^\n");
  MakeFolder("sub");
  WriteFile("sub/inner.var", "inner=x\n%last.var\n");
  // This file lies beside main.var, not in sub, although sub/inner.var includes it: an include
  // name is not taken relative to the including file.
  WriteFile("last.var", "!stem\n");
  LoadVarFile("main.var");
  // An include is loaded in place, so its entries come before "after", which is defined on the
  // next line.
  EXPECT_EQ((Table{{"dir", "sub"}, {"inner", "x"}, {"stem", "last"}, {"after", "^inner^"}}),
            CurrentTable());
  EXPECT_EQ(Log({"Loading main.var ...", " Loading sub/inner.var ...", "  Loading last.var ..."}),
            out_);
}

TEST_F(RunTest, LoadVarFileStemComesFromTheNameAsPassed) {
  MakeFolder("web.d");
  WriteFile("web.d/site.en.var", "!lang\n");
  LoadVarFile("web.d/site.en.var");
  // The name has no backslash or colon, so the whole path is cut at its first dot, the one in the
  // folder name.
  EXPECT_EQ((Table{{"lang", "web"}}), CurrentTable());
}

TEST_F(RunTest, LoadVarFileIncludingItselfStopsAtTheNestingLimit) {
  WriteFile("self.var", "%self.var\n");
  EXPECT_THROW(LoadVarFile("self.var"), FatalStop);
  std::string want;
  // Depths 0 to 255 make 256 loads that start, each indented by its own depth.
  for (std::size_t depth = 0; depth <= 255; ++depth) {
    want += std::string(depth, ' ') + "Loading self.var ...\r\n";
  }
  // The include that would be the 257th load is refused before it logs a "Loading" line, so the
  // error has the indent of the file that asked for it.
  want += std::string(255, ' ') + "Nesting too deep: self.var\r\n";
  EXPECT_EQ(want, out_);
}

TEST_F(RunTest, RunVarDirectiveClearsOnlyOnALonePercent) {
  SetVar("a", "1");
  RunVarDirective("s.mak", "%");
  EXPECT_TRUE(State.VarTable.empty());
  EXPECT_EQ("", out_);

  SetVar("a", "1");
  SetVar("empty", "");
  // Clearing is decided by the directive as written, not as expanded. This one expands to an empty
  // name, which is then loaded as a file and fails, leaving both entries in place.
  EXPECT_THROW(RunVarDirective("s.mak", "%^empty^"), FatalStop);
  EXPECT_EQ(Log({"Loading  ...", "File not found: "}), out_);
  EXPECT_EQ(2u, State.VarTable.size()) << "not cleared";

  ResetRunState();
  out_.clear();
  EXPECT_THROW(RunVarDirective("s.mak", "% "), FatalStop);
  // The blank after % is kept as a one-character file name, so three blanks stand before the dots.
  EXPECT_EQ(Log({"Loading   ...", "File not found:  "}), out_);
}

TEST_F(RunTest, RunVarDirectiveLoadsTheExpandedName) {
  WriteFile("en.var", "lang=English\n");
  SetVar("l", "en");
  RunVarDirective("s.mak", "%^l^.var");
  // l is entry 1, so the loaded lang becomes entry 2, and the lookup ignores letter case.
  EXPECT_EQ(2u, FindVar("LANG"));
  EXPECT_EQ(Log({"Loading en.var ..."}), out_);
}

TEST_F(RunTest, RunVarDirectiveNameStopsAtMaxFieldLen) {
  SetVar("s", "x");
  // The name after % is 998 + 3 = 1001 characters, so the cut takes the closing ^. s is defined,
  // so the stop can only come from the cut.
  EXPECT_THROW(RunVarDirective("s.mak", "%" + std::string(998, 'y') + "^s^"), FatalStop);
  EXPECT_EQ(Log({"s.mak: Unterminated var reference"}), out_);
}

TEST_F(RunTest, RunVarDirectiveUndeclaredNamesTheScript) {
  State.NestDepth = 0;
  EXPECT_THROW(RunVarDirective("s.mak", "%^x^"), FatalStop);
  // The name is expanded before a load begins, so there is no "Loading" line and the error is
  // attributed to the script.
  EXPECT_EQ(Log({"s.mak: Undeclared var (x)"}), out_);
}

}  // namespace
}  // namespace prsloom
