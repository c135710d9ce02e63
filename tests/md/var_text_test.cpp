/*
 * Checks the text of a variable file byte for byte, then takes Markdown through HTML and a.var on
 * disk back to expanded values; LoadVarFile must run before either expansion.
 */
#include "md/var_text.h"

#include <gtest/gtest.h>

#include <string>

#include "../unit/test_support.h"
#include "base/var_value.h"
#include "md/markdown.h"
#include "vars/expand_text.h"
#include "vars/var_file.h"
#include "vars/var_table.h"

namespace prsloom {

namespace {

TEST(VarFileText, LinesEndWithCrLfAndALoneDollarIsKeptApart) {
  // A value's line that is just "$" would read as the closing line, so it becomes &#36;; "$ " with
  // a space stays.
  EXPECT_EQ(
      "; Written by prsloom-md from a.md; edits here are lost at its next run.\r\n"
      "slug=a\r\n"
      "$body\r\n<pre>x\r\n&#36;\r\n$ \r\n</pre>\r\n$\r\n",
      VarFileText("a.md", {{"slug", "a"}}, {{"body", "<pre>x\n$\n$ \n</pre>\n"}}));
  EXPECT_EQ(
      "; Written by prsloom-md from a.md; edits here are lost at its next run.\r\n"
      "$toc\r\n$\r\n$body\r\n$\r\n",
      VarFileText("a.md", {}, {{"toc", ""}, {"body", ""}}));
}

// What prsloom itself makes of a written file: "^body^" and every value
// expand back to the HTML, once the escapes are undone.
TEST_F(RunTest, WrittenFileLoadsBackInPrsloom) {
  const std::string html =
      RenderMarkdown("Caret ^ tilde ~ \x1A\n\n```\n$\n\n$\n```\n", MarkdownOptions{}).Html;
  WriteFile("a.var", VarFileText("a.md", {{"title", ProtectValue("x:=^y^\r")}}, {{"body", html}}));
  LoadVarFile("a.var");
  EXPECT_EQ("x&#58;=&#94;y&#94;&#13;", ExpandText("t", "^title^"));
  std::string body = ExpandText("t", "^body^");
  for (std::size_t at; (at = body.find("\r\n")) != std::string::npos;) body.erase(at, 1);
  // The first "$" follows <pre><code> on its line and is kept; the second stands alone and comes
  // back as &#36;.
  EXPECT_EQ("<p>Caret &#94; tilde &#126; &#26;</p>\n<pre><code>$\n\n&#36;\n</code></pre>\n", body);
  EXPECT_NE(std::string::npos, html.find("\n$\n"));
}

}  // namespace

}  // namespace prsloom
