// Listings: how the "@" line is split and expanded, and one run of the
// script per line of the list file.
#include "run/listing.h"

#include <gtest/gtest.h>

#include <string>

#include "text/run_state.h"
#include "run/build_script.h"
#include "test_support.h"
#include "text/fatal_stop.h"
#include "vars/var_table.h"

namespace prsloom {
namespace {

using namespace std::string_literals;

// each.mak shows the entry of every run: it sends show.tpl, "[^item^]", to
// standard output.
class ListingTest : public RunTest {
 protected:
  // RunTest::SetUp runs first, then the two files that the expected logs of EachRun rest on are
  // written, so a test that lists over each.mak has to supply just its list file.
  void SetUp() override {
    RunTest::SetUp();
    WriteFile("each.mak", "~show.tpl>\r\n");
    WriteFile("show.tpl", "[^item^]");
  }
};

// The log of one run of each.mak at depth `depth`, showing `entry`.
std::string EachRun(std::size_t depth, const std::string& entry) {
  // Each nested step logs one column further right: the script at `depth`, its page one deeper,
  // the template two deeper. "Making  ..." has two blanks because the output name after ">" is
  // empty. show.tpl has no line end, so the next log line follows "]" directly.
  return std::string(depth, ' ') + "Building each.mak ...\r\n" + std::string(depth + 1, ' ') +
         "Making  ...\r\n" + std::string(depth + 2, ' ') + "Processing show.tpl ...\r\n[" + entry +
         "]";
}

TEST_F(ListingTest, RunListingOncePerLine) {
  WriteFile("list.txt", "one\r\ntwo\nthree\r\n");
  // A listing indents its own log line by NestDepth + 1: 0 gives one blank and puts the runs at
  // depth 2, while tests that keep -1 expect no blank and runs at depth 1.
  State.NestDepth = 0;
  RunListing("item", "list.txt", "each.mak");
  EXPECT_EQ(
      Log({" Listing list.txt ..."}) + EachRun(2, "one") + EachRun(2, "two") + EachRun(2, "three"),
      out_);
  EXPECT_EQ(0, State.NestDepth);
  // FindVar gives a position counted from 1, with 0 for a name that is not in the table, hence the
  // - 1. The variable outlives the listing and keeps the last entry.
  EXPECT_EQ("three", State.VarTable.at(FindVar("item") - 1).Value);
}

TEST_F(ListingTest, RunListingEntriesAsRead) {
  struct Case {
    const char* why;
    std::string list;
    std::string runs;
  };
  // A line end closes an entry: "a\n\n" holds "a" and "", while "a\nb" still yields "b" at the end
  // of the file. The Ctrl-Z literal is split because "\x1ac" would take the c as a further hex
  // digit.
  const Case cases[] = {
      {"an empty last line is one more entry", "a\n\n", EachRun(1, "a") + EachRun(1, "")},
      {"a last line without line end", "a\nb", EachRun(1, "a") + EachRun(1, "b")},
      {"a single line end is one empty entry", "\r\n", EachRun(1, "")},
      {"a Ctrl-Z ends the list",
       "a\nb\x1a"
       "c\nd\n",
       EachRun(1, "a") + EachRun(1, "b")},
      {"blanks and bytes stay", " x \0\xff\n"s, EachRun(1, " x \0\xff"s)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    out_.clear();
    WriteFile("list.txt", c.list);
    RunListing("item", "list.txt", "each.mak");
    EXPECT_EQ(Log({"Listing list.txt ..."}) + c.runs, out_);
  }
}

TEST_F(ListingTest, RunListingEntriesAreStoredUnexpanded) {
  WriteFile("list.txt", "^other^\n");
  SetVar("other", "expanded");
  RunListing("item", "list.txt", "each.mak");
  // The table holds the entry's carets as they stand. "expanded" appears when show.tpl is
  // processed, where ^item^ yields ^other^ and that is expanded in turn.
  EXPECT_EQ("^other^", State.VarTable.at(FindVar("item") - 1).Value);
  EXPECT_EQ(Log({"Listing list.txt ..."}) + EachRun(1, "expanded"), out_);
}

TEST_F(ListingTest, RunListingOverAnEmptyListRunsNothing) {
  for (const std::string& list : {""s,
                                  "\x1a"
                                  "a\n"s}) {
    out_.clear();
    WriteFile("list.txt", list);
    RunListing("item", "list.txt", "each.mak");
    EXPECT_EQ(Log({"Listing list.txt ..."}), out_);
    // The variable is set per entry, so a listing without entries does not create it.
    EXPECT_EQ(0u, FindVar("item"));
  }
}

TEST_F(ListingTest, RunListingMissingListFile) {
  State.NestDepth = 0;
  EXPECT_THROW(RunListing("item", "none.txt", "each.mak"), FatalStop);
  EXPECT_EQ(Log({" Listing none.txt ...", " File not found: none.txt"}), out_);
  EXPECT_EQ(0u, FindVar("item"));
}

TEST_F(ListingTest, RunListingStopsAtTheFirstFailingRun) {
  WriteFile("list.txt", "a\nb\n");
  WriteFile("bad.mak", "x\n");
  EXPECT_THROW(RunListing("item", "list.txt", "bad.mak"), FatalStop);
  EXPECT_EQ(Log({"Listing list.txt ...", " Building bad.mak ...", " Error in bad.mak on line 1"}),
            out_);
}

struct DirectiveCase {
  const char* why;
  std::string line;
  std::string log;  // of the directive, run at depth -1
};

// The lines run with v, l, s and both set, so "@^v^=^l^#^s^" becomes item, list.txt and each.mak.
// The names nope, v2 and l2 are not set: the one in the log shows which part was expanded first,
// as in "@^v2^=^l2^#x", which stops at l2.
const DirectiveCase DirectiveCases[] = {
    {"all three names", "@item=list.txt#each.mak",
     Log({"Listing list.txt ..."}) + EachRun(1, "a") + EachRun(1, "b")},
    {"each name expanded", "@^v^=^l^#^s^",
     Log({"Listing list.txt ..."}) + EachRun(1, "a") + EachRun(1, "b")},
    {"a # that the right side's expansion yields separates", "@item=^both^",
     Log({"Listing list.txt ..."}) + EachRun(1, "a") + EachRun(1, "b")},
    {"no # after the =: the list name is empty", "@item=each.mak",
     Log({"Listing  ...", "File not found: "})},
    {"# right after the =", "@item=#each.mak", Log({"Listing  ...", "File not found: "})},
    {"no =: the list name is the text before #, @ included", "@list.txt#each.mak",
     Log({"Listing @list.txt ...", "File not found: @list.txt"})},
    {"only the first = of the line splits", "@a=b=list.txt#each.mak",
     Log({"Listing b=list.txt ...", "File not found: b=list.txt"})},
    {"the script name may hold a #", "@item=empty.txt#x#y", Log({"Listing empty.txt ..."})},
    {"the list name undeclared", "@item=^nope^#each.mak", Log({"s.mak: Undeclared var (nope)"})},
    {"the right side is expanded before the variable name", "@^v2^=^l2^#x",
     Log({"s.mak: Undeclared var (l2)"})},
    {"the variable name is expanded last", "@^v2^=list.txt#each.mak",
     Log({"s.mak: Undeclared var (v2)"})},
    {"the script name refers to the listing's variable, not yet defined", "@item=list.txt#^item^",
     Log({"s.mak: Undeclared var (item)"})},
};

TEST_F(ListingTest, RunListingDirectiveNames) {
  WriteFile("list.txt", "a\nb\n");
  WriteFile("empty.txt", "");
  for (const DirectiveCase& c : DirectiveCases) {
    SCOPED_TRACE(c.why);
    // Earlier cases leave "item" in the table; without the reset, the case that expects it
    // undeclared would find a value.
    ResetRunState();
    out_.clear();
    SetVar("v", "item");
    SetVar("l", "list.txt");
    SetVar("s", "each.mak");
    SetVar("both", "list.txt#each.mak");
    try {
      RunListingDirective("s.mak", c.line);
    } catch (const FatalStop&) {
    }
    EXPECT_EQ(c.log, out_);
  }
}

// Each half of the right side is expanded a second time, the script name
// first. A "~" that the first expansion keeps (its name would pass 100
// characters as written) can open a file reference in the second.
TEST_F(ListingTest, RunListingDirectiveExpandsEachHalfAgain) {
  // With its carets, a name of 100 letters makes 102 characters between the tildes, past the
  // limit, so the first expansion turns ^n^ into f and leaves the tildes. "#" and the 100 x make
  // 101, which keeps the tilde before "#" from pairing with the one after the x.
  const std::string n(100, 'n');
  const std::string m(100, 'm');
  const std::string x(100, 'x');
  SetVar(n, "f");
  SetVar(m, "g");
  SetVar("f", "list.tpl");
  SetVar("g", "script.tpl");
  WriteFile("list.tpl", "list.txt");
  WriteFile("script.tpl", "each.mak");
  WriteFile(x + "each.mak", "");
  WriteFile("list.txt", "a\n");
  // After the first expansion the right side reads ~f~#xxx...~g~.
  RunListingDirective("s.mak", "@item=~^" + n + "^~#" + x + "~^" + m + "^~");
  EXPECT_EQ(Log({"Processing script.tpl ...", "Processing list.tpl ...", "Listing list.txt ...",
                 " Building " + x + "each.mak ..."}),
            out_);
}

// Log lines of file references come in the order of the expansions: the
// right side before the variable name.
TEST_F(ListingTest, RunListingDirectiveExpandsTheRightSideFirst) {
  SetVar("r", "r.tpl");
  SetVar("v", "v.tpl");
  WriteFile("r.tpl", "list.txt#each.mak");
  WriteFile("v.tpl", "item");
  WriteFile("list.txt", "a\n");
  RunListingDirective("s.mak", "@~v~=~r~");
  EXPECT_EQ(Log({"Processing r.tpl ...", "Processing v.tpl ...", "Listing list.txt ..."}) +
                EachRun(1, "a"),
            out_);
}

// The text after "=" is cut to 1000 characters before its expansion, the
// script name after "#" to 1000 characters of the expanded text.
TEST_F(ListingTest, RunListingDirectiveFieldLimits) {
  WriteFile("list.txt", "a\n");
  SetVar("long", std::string(1100, 's'));
  // ^long^ is short as written and passes the first cut; its 1100 letters are cut to 1000 after
  // the expansion.
  EXPECT_THROW(RunListingDirective("s.mak", "@item=list.txt#^long^"), FatalStop);
  EXPECT_EQ(Log({"Listing list.txt ...", " Building " + std::string(1000, 's') + " ...",
                 " File not found: " + std::string(1000, 's')}),
            out_);
  out_.clear();
  State.NestDepth = -1;
  // 1001 characters after the "=": the cut falls inside the closing ^s^.
  SetVar("s", "each.mak");
  // "list.txt#" has 9 characters, the y bring it to 998 and "^s^" to 1001. The cut takes the last
  // caret, and the reference fails before a Listing line is logged.
  EXPECT_THROW(RunListingDirective("s.mak", "@item=list.txt#" + std::string(989, 'y') + "^s^"),
               FatalStop);
  EXPECT_EQ(Log({"s.mak: Unterminated var reference"}), out_);
}

TEST_F(ListingTest, RunListingDirectiveEmptyVariableName) {
  WriteFile("list.txt", "x\n");
  WriteFile("empty.mak", "~e.tpl>\n");
  // ^^ refers to the variable whose name is empty, the one that "@=" fills with each entry.
  WriteFile("e.tpl", "<^^>");
  RunListingDirective("s.mak", "@=list.txt#empty.mak");
  EXPECT_EQ(Log({"Listing list.txt ...", " Building empty.mak ...", "  Making  ...",
                 "   Processing e.tpl ..."}) +
                "<x>",
            out_);
}

TEST_F(ListingTest, RunListingDirectiveNamesAreComputedOnce) {
  // The script name ^item^ takes the value from before the listing, not each entry.
  WriteFile("list.txt", "other.mak\nagain.mak\n");
  // Neither other.mak nor again.mak exists: a script name computed again for an entry would end in
  // "File not found".
  SetVar("item", "each.mak");
  RunListingDirective("s.mak", "@item=list.txt#^item^");
  EXPECT_EQ(Log({"Listing list.txt ..."}) + EachRun(1, "other.mak") + EachRun(1, "again.mak"),
            out_);
}

TEST_F(ListingTest, NestedListingOverTheSameVariable) {
  WriteFile("outer.txt", "1\n2\n");
  WriteFile("inner.txt", "x\n");
  WriteFile("outer.mak", "~show.tpl>\n@item=inner.txt#each.mak\n");
  RunListing("item", "outer.txt", "outer.mak");
  const std::string outerRun =
      " Building outer.mak ...\r\n  Making  ...\r\n   Processing show.tpl ...\r\n";
  // The inner listing leaves "x" in item, yet the second outer run shows "2", because the outer
  // listing sets the variable again from its own list. The outer runs are at depth 1, the inner
  // Listing line at 2 and the inner runs at 3.
  EXPECT_EQ(Log({"Listing outer.txt ..."}) + outerRun + "[1]" + Log({"  Listing inner.txt ..."}) +
                EachRun(3, "x") + outerRun + "[2]" + Log({"  Listing inner.txt ..."}) +
                EachRun(3, "x"),
            out_);
  EXPECT_EQ(-1, State.NestDepth);
}

// A run that clears the table: the next entry creates the variable anew.
TEST_F(ListingTest, RunListingAfterARunClearedTheTable) {
  WriteFile("list.txt", "a\nb\n");
  // A "%" without a file name empties the variable table, here after the page has shown the entry.
  WriteFile("clear.mak", "~show.tpl>\n%\n");
  SetVar("other", "1");
  RunListing("item", "list.txt", "clear.mak");
  ASSERT_EQ(0u, FindVar("other"));
  EXPECT_EQ(0u, FindVar("item"));
  EXPECT_NE(std::string::npos, out_.find("[b]"));
}

TEST_F(ListingTest, BuildScriptDispatchesTheListingAndReturnsToItsDepth) {
  WriteFile("list.txt", "a\n");
  // The second line runs each.mak directly, one depth less than the listing's runs, and still
  // shows "a" because item keeps its last value.
  WriteFile("s.mak", "@item=list.txt#each.mak\r\n#each.mak\r\n");
  BuildScript("s.mak");
  EXPECT_EQ(
      Log({"Building s.mak ...", " Listing list.txt ..."}) + EachRun(2, "a") + EachRun(1, "a"),
      out_);
}

}  // namespace
}  // namespace prsloom
