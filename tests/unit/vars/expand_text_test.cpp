// The expansion scanner: variable references, file references and the ways
// an expansion stops.
#include "vars/expand_text.h"

#include <gtest/gtest.h>

#include <string>

#include "text/run_state.h"
#include "test_support.h"
#include "text/fatal_stop.h"
#include "vars/var_table.h"

namespace prsloom {
namespace {

using namespace std::string_literals;

TEST_F(RunTest, ExpandTextWithoutMarkersIsUnchanged) {
  std::string every;
  for (int i = 0; i < 256; ++i) {
    if (i != '^' && i != '~') every += static_cast<char>(i);
  }
  for (const std::string& text : {""s, "plain text"s, "a\r\nb\rc\n\x1a\0d"s, every}) {
    EXPECT_EQ(text, ExpandText("t.tpl", text));
  }
  EXPECT_EQ("", out_);
}

struct ExpandCase {
  const char* why;
  std::string text;
  std::string want;
};

// Expansions over the table that the test below defines.
const ExpandCase ExpandCases[] = {
    {"a reference", "<p>^title^</p>", "<p>Home</p>"},
    {"letter case of the reference is free", "^TITLE^^Title^", "HomeHome"},
    {"two in a row with nothing between", "^a^^b^", "12"},
    {"^^ reads the empty name", "[^^]", "[nothing here]"},
    {"a ~ inside a name opens no file reference", "^a~b^", "tilde"},
    {"a name spans lines", "x^multi\r\nline^y", "xspans lines\r\ny"},
    {"a name of blanks", "^ ^", "blank"},
    {"a value refers to another", "^chain^", "<12>"},
    {"a value is expanded at each reference", "^chain^^chain^", "<12><12>"},
    {"a value with a reference twice over", "^twice^", "1+1"},
    {"line ends and NUL in values are kept", "^bytes^", "\r\n\0\x1a"s},
    {"only the ~ stays when no second ~ follows", "a~b", "a~b"},
    {"a ~ at the end stays", "ab~", "ab~"},
    {"a lone ~ stays", "~", "~"},
    {"~^x^ without a second ~ keeps the ~ and expands the reference", "~^a^", "~1"},
    {"a value holding an unclosed ~ keeps it", "^tilde^", "1~"},
};

TEST_F(RunTest, ExpandTextReferences) {
  SetVar("title", "Home");
  SetVar("a", "1");
  SetVar("b", "2");
  SetVar("", "nothing here");
  SetVar("a~b", "tilde");
  SetVar("multi\r\nline", "spans lines\r\n");
  SetVar(" ", "blank");
  SetVar("chain", "<^a^^b^>");
  SetVar("twice", "^a^+^a^");
  SetVar("bytes", "\r\n\0\x1a"s);
  SetVar("tilde", "^a^~");
  for (const ExpandCase& c : ExpandCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.want, ExpandText("t.tpl", c.text));
  }
  EXPECT_EQ("", out_);
}

TEST_F(RunTest, ExpandTextFollowsTheCurrentValues) {
  SetVar("first", "^second^");
  SetVar("second", "old");
  EXPECT_EQ("old", ExpandText("s.mak", "^first^"));
  SetVar("second", "new");
  EXPECT_EQ("new", ExpandText("s.mak", "^first^"));
}

TEST_F(RunTest, ExpandTextLeavesTheDepthAsItWas) {
  WriteFile("inc.tpl", "inc");
  SetVar("inc", "inc.tpl");
  State.NestDepth = 1;
  EXPECT_EQ("[inc]", ExpandText("s.mak", "[~inc~]"));
  EXPECT_EQ(1, State.NestDepth);
  EXPECT_EQ(Log({"  Processing inc.tpl ..."}), out_);
}

struct StopCase {
  const char* why;
  std::string text;
  std::string line;  // the log line, at depth 2
};

const StopCase StopCases[] = {
    {"undeclared", "<p>^title^</p>", "  page.tpl: Undeclared var (title)"},
    {"undeclared empty name", "^^", "  page.tpl: Undeclared var ()"},
    {"the name as written", "^Missing Name^", "  page.tpl: Undeclared var (Missing Name)"},
    {"a name with a line end", "^a\r\nb^", "  page.tpl: Undeclared var (a\r\nb)"},
    {"the context file, not where the value came from", "^outer^",
     "  page.tpl: Undeclared var (inner)"},
    {"a value that refers to itself", "^self^", "  page.tpl: Recursive var (self)"},
    {"the re-entering name as written", "^loopA^", "  page.tpl: Recursive var (LOOPA)"},
    {"a ^ at the end", "abc^", "  page.tpl: Unterminated var reference"},
    {"a ^ with no closing ^", "a^b\r\ncd", "  page.tpl: Unterminated var reference"},
    {"an unclosed ^ inside a value", "^open^", "  page.tpl: Unterminated var reference"},
    {"~~ reads the empty name", "~~", "  page.tpl: Undeclared var ()"},
    {"a file reference takes ^ as part of its name", "~a^b~", "  page.tpl: Undeclared var (a^b)"},
    {"undeclared file reference", "x~menu~y", "  page.tpl: Undeclared var (menu)"},
    {"a file reference's value is expanded as the variable", "~fileSelf~",
     "  page.tpl: Recursive var (fileSelf)"},
};

TEST_F(RunTest, ExpandTextStops) {
  SetVar("outer", "x^inner^");
  SetVar("self", "a^self^");
  SetVar("loopA", "^loopB^");
  SetVar("loopB", "^LOOPA^");
  SetVar("open", "x^y");
  SetVar("fileSelf", "~fileSelf~");
  for (const StopCase& c : StopCases) {
    SCOPED_TRACE(c.why);
    out_.clear();
    State.NestDepth = 2;
    EXPECT_THROW(ExpandText("page.tpl", c.text), FatalStop);
    EXPECT_EQ(Log({c.line}), out_);
  }
}

// A value used twice in one text, or by two values side by side, is no recursion.
TEST_F(RunTest, ExpandTextRepeatedValuesAreNoRecursion) {
  SetVar("leaf", "x");
  SetVar("pair", "^leaf^^leaf^");
  SetVar("quad", "^pair^-^pair^");
  EXPECT_EQ("xx-xx|xx-xx", ExpandText("t", "^quad^|^quad^"));
}

// T=~T~ reached through ^t^: the file name of ~T~ is T's value being expanded.
TEST_F(RunTest, ExpandTextFileNameThatRefersToItsOwnVariable) {
  SetVar("T", "~T~");
  EXPECT_THROW(ExpandText("s.mak", "^t^"), FatalStop);
  EXPECT_EQ(Log({"s.mak: Recursive var (T)"}), out_);
}

// A chain of 100,000 values, each referring to the next, is expanded without
// leaning on the native stack.
TEST_F(RunTest, ExpandTextLongChain) {
  constexpr int Length = 100000;
  for (int i = 1; i < Length; ++i) {
    SetVar("v" + std::to_string(i), "(^v" + std::to_string(i + 1) + "^)");
  }
  SetVar("v" + std::to_string(Length), "end");
  const std::string want = std::string(Length - 1, '(') + "end" + std::string(Length - 1, ')');
  EXPECT_EQ(want, ExpandText("t", "^v1^"));
  EXPECT_EQ(want, ExpandText("t", "^v1^"));  // the chain is not marked as busy afterwards
}

TEST_F(RunTest, ExpandTextFileReference) {
  WriteFile("menu.tpl", "<menu>^a^</menu>");
  SetVar("a", "1");
  SetVar("menu", "menu.tpl");
  SetVar("computed", "^dirname^/x.tpl");
  SetVar("dirname", ".");
  WriteFile("x.tpl", "X");
  SetVar("holder", "[~menu~]");
  EXPECT_EQ("a<menu>1</menu>b", ExpandText("s.mak", "a~menu~b"));
  EXPECT_EQ("[<menu>1</menu>]", ExpandText("s.mak", "^holder^"));
  EXPECT_EQ("X", ExpandText("s.mak", "~computed~"));
  EXPECT_EQ(Log({"Processing menu.tpl ...", "Processing menu.tpl ...", "Processing ./x.tpl ..."}),
            out_);
}

TEST_F(RunTest, ExpandTextFileReferenceNameIsTakenAsWritten) {
  WriteFile("a.tpl", "A");
  SetVar(" a\r\n", "a.tpl");  // blanks and line ends belong to the name
  SetVar("a^b", "a.tpl");
  EXPECT_EQ("-A-A-", ExpandText("s", "-~ a\r\n~-~a^b~-"));
}

// The scan for the closing "~" gives up once the name would reach 100 characters.
TEST_F(RunTest, ExpandTextFileReferenceScanLimit) {
  WriteFile("f.tpl", "F");
  const std::string name99 = std::string(98, 'n') + " ";
  SetVar(name99, "f.tpl");
  SetVar("y", "f.tpl");
  SetVar("v", "V");
  const std::string x100(100, 'x');
  const std::string nearly = std::string(97, 'x') + "^v^";  // 100 characters
  struct Case {
    const char* why;
    std::string text, want;
  };
  const Case cases[] = {
      {"99 characters between the two ~", "<~" + name99 + "~>", "<F>"},
      {"100 characters: the ~ stays and the later ~y~ is a reference", "~" + x100 + "~y~",
       "~" + x100 + "F"},
      {"the characters given up on are scanned again", "~" + nearly + "~y~",
       "~" + std::string(97, 'x') + "VF"},
      {"a later lone ~ stays too", "~" + x100 + "~", "~" + x100 + "~"},
      {"the scan reaches the end of the text", "~" + std::string(50, 'x'),
       "~" + std::string(50, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.want, ExpandText("s", c.text));
  }
}

TEST_F(RunTest, ExpandTextFileReferenceWith100CharacterNameIsNoReference) {
  const std::string name100(100, 'n');
  SetVar(name100, "f.tpl");  // would stop with "File not found" if looked up
  const std::string text = "~" + name100 + "~";
  EXPECT_EQ(text, ExpandText("s", text));
  EXPECT_EQ("", out_);
}

TEST_F(RunTest, ExpandTextErrorInAnIncludedTemplateNamesThatTemplate) {
  WriteFile("inner.tpl", "x^missing^");
  SetVar("inner", "inner.tpl");
  State.NestDepth = 1;
  EXPECT_THROW(ExpandText("outer.tpl", "~inner~"), FatalStop);
  EXPECT_EQ(Log({"  Processing inner.tpl ...", "  inner.tpl: Undeclared var (missing)"}), out_);
}

TEST_F(RunTest, ExpandTextMissingTemplateOfAFileReference) {
  SetVar("menu", "^dir^/menu.tpl");
  SetVar("dir", "nowhere");
  EXPECT_THROW(ExpandText("s.mak", "~menu~"), FatalStop);
  EXPECT_EQ(Log({"Processing nowhere/menu.tpl ...", "File not found: nowhere/menu.tpl"}), out_);
}

// The markers are looked for 16 KB at a time: a marker on either side of a
// window's edge, a reference across it, and a window with none in between.
TEST_F(RunTest, ExpandTextFindsMarkersAcrossSearchWindows) {
  constexpr std::size_t Window = 16 << 10;
  WriteFile("f.tpl", "F");
  SetVar("v", "V");
  SetVar("f", "f.tpl");
  struct Case {
    const char* why;
    std::size_t at;  // where the reference starts
    std::string ref, want;
  };
  const Case cases[] = {
      {"caret just before the edge", Window - 1, "^v^", "V"},
      {"caret on the edge", Window, "^v^", "V"},
      {"reference across the edge", Window - 2, "^v^", "V"},
      {"far beyond the first window", 3 * Window + 5, "^v^", "V"},
      {"file reference across the edge", Window - 1, "~f~", "F"},
      {"literal tilde on the edge", Window, "~", "~"},
      {"literal tilde then a caret windows later", Window - 1,
       "~" + std::string(Window, 'b') + "^v^", "~" + std::string(Window, 'b') + "V"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string before(c.at, 'a'), after(Window + 7, 'z');
    EXPECT_EQ(before + c.want + after, ExpandText("t", before + c.ref + after));
  }
}

// References one after another, as a large template holds them: every name
// finds its own entry, however alike the names are and however many there are.
TEST_F(RunTest, ExpandTextRunsOfReferences) {
  SetVar("a", "1");
  SetVar("x", "X");
  SetVar("x\0"s, "Z");
  SetVar("longname1", "L1");
  SetVar("longname2", "L2");
  SetVar("chain", "<^a^>");
  std::string many, manyWant;
  for (int i = 0; i < 200; ++i) {
    SetVar("n" + std::to_string(i), std::to_string(i));
    many += "^n" + std::to_string(i) + "^-";
    manyWant += std::to_string(i) + "-";
  }
  std::string spread, spreadWant;
  for (int i = 0; i < 8000; ++i) {
    spread += "^a^^A^";
    spreadWant += "11";
  }
  struct Case {
    const char* why;
    std::string text, want;
  };
  const Case cases[] = {
      {"names alike but for a NUL", "^x^^x\0^^x^"s, "XZX"},
      {"long names", "^longname1^^longname2^^longname1^", "L1L2L1"},
      {"a value that refers on, amid plain ones", "^a^^chain^^a^", "1<1>1"},
      {"a name holding a tilde", "^a^^a~b^", "1"},
      {"many names, many alike", many + many, manyWant + manyWant},
      {"across many search windows", spread, spreadWant},
  };
  SetVar("a~b", "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.want, ExpandText("t.tpl", c.text));
  }
  EXPECT_THROW(ExpandText("t.tpl", spread + "^nope^"), FatalStop);
  EXPECT_EQ(Log({"t.tpl: Undeclared var (nope)"}), out_);
}

// A new run, or a table emptied, numbers the entries afresh: what a name
// found before means nothing then; nor does a name not found once an entry is added.
TEST_F(RunTest, ExpandTextFindsNamesAfreshInANewRun) {
  SetVar("a", "1");
  SetVar("b", "2");
  EXPECT_EQ("22", ExpandText("t.tpl", "^b^^b^"));
  ResetRunState();
  SetVar("b", "X");
  SetVar("a", "1");
  EXPECT_EQ("XX", ExpandText("t.tpl", "^b^^b^"));
  // The same within a run, once the table is emptied.
  ClearVars();
  SetVar("a", "1");
  SetVar("b", "Y");
  EXPECT_EQ("YY", ExpandText("t.tpl", "^b^^b^"));
  // A name not there is looked up again once an entry is added.
  EXPECT_THROW(ExpandText("t.tpl", "^b^^c^"), FatalStop);
  SetVar("c", "C");
  EXPECT_EQ("YC", ExpandText("t.tpl", "^b^^c^"));
}

}  // namespace
}  // namespace prsloom
