/*
 * Checks how text is protected as a variable's value and as a line of a block, and that a
 * protected value comes back from a loaded file. Special bytes become decimal character
 * references, which stay in the expanded text.
 */
#include "base/var_value.h"

#include <gtest/gtest.h>

#include <string>

#include "test_support.h"
#include "vars/expand_text.h"
#include "vars/var_file.h"

namespace prsloom {
namespace {

using namespace std::string_literals;

struct ProtectCase {
  const char* why;
  std::string html;
  std::string want;
};

// Only a colon directly before = is replaced: in ::= the first stays and the second becomes &#58;.
const ProtectCase ProtectCases[] = {
    {"plain text stays", "<b>a</b> = b", "<b>a</b> = b"},
    {"references", "^a^~b~", "&#94;a&#94;&#126;b&#126;"},
    {"line ends and Ctrl-Z", "a\rb\nc\x1A", "a&#13;b&#10;c&#26;"},
    {"an immediate definition", "a:=b ::= :", "a&#58;=b :&#58;= :"},
    {"a colon at the very end", "a:", "a:"},
    {"NUL and high bytes stay", "\0\xFF\x80"s, "\0\xFF\x80"s},
};

TEST(ProtectValue, Cases) {
  for (const ProtectCase& c : ProtectCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.want, ProtectValue(c.html));
  }
}

struct BodyLineCase {
  const char* why;
  std::string line;
  std::string want;
};

const BodyLineCase BodyLineCases[] = {
    {"a lone dollar would end the block", "$", "&#36;"},
    {"a dollar with more on the line stays", "$ x", "$ x"},
    {"references, CR and Ctrl-Z", "^a~\r\x1A", "&#94;a&#126;&#13;&#26;"},
    {"an immediate definition is text in a block", "a:=b", "a:=b"},
    {"empty", "", ""},
};

TEST(AppendProtectedBodyLine, CasesAppendToWhatIsThere) {
  for (const BodyLineCase& c : BodyLineCases) {
    SCOPED_TRACE(c.why);
    // The prefix shows that the function appends and does not overwrite.
    std::string out = "kept|";
    AppendProtectedBodyLine(out, c.line);
    EXPECT_EQ("kept|" + c.want, out);
  }
}

// What prsloom makes of a protected value: the same bytes it was given, with
// only the references left to undo.
TEST_F(RunTest, AProtectedValueLoadsBackAsOneDefinition) {
  // The literal is split after \x1A because the e of end is a hex digit and would join the escape.
  WriteFile("a.var", "title=" + ProtectValue("x:=^y^ ~z~\r\n\x1A" "end") + "\r\nnext=1\r\n");
  LoadVarFile("a.var");
  EXPECT_EQ("x&#58;=&#94;y&#94; &#126;z&#126;&#13;&#10;&#26;end", ExpandText("t", "^title^"));
  // Proves that neither the line ends nor the Ctrl-Z in the value cut the file short before the
  // second definition.
  EXPECT_EQ("1", ExpandText("t", "^next^"));
}

}  // namespace
}  // namespace prsloom
