/*
 * Checks HTML escaping against a table: four characters become named references in every case, and
 * bytes listed by the caller become decimal ones.
 */
#include "base/html_escape.h"

#include <gtest/gtest.h>

#include <string>

namespace prsloom {
namespace {

using namespace std::string_literals;

// `alsoEscaped` is a set of single bytes, not a string to find; a tab in it becomes &#9;, without
// padding.
struct EscapeCase {
  const char* why;
  std::string text;
  std::string alsoEscaped;
  std::string want;
};

// Texts with a NUL carry the s suffix, as a plain literal would end there.
const EscapeCase EscapeCases[] = {
    {"the four escaped always", "<a href=\"x\">&'^~", "", "&lt;a href=&quot;x&quot;&gt;&amp;'^~"},
    {"the apostrophe too, as prsloom-md writes values", "<a title='x'>&\"", "'",
     "&lt;a title=&#39;x&#39;&gt;&amp;&quot;"},
    {"references as decimal ones, of one to three digits", "^~'\t", "^~'\t",
     "&#94;&#126;&#39;&#9;"},
    {"a byte named twice is escaped once", "&", "&&", "&amp;"},
    {"a reference already there is escaped again", "&amp;", "", "&amp;amp;"},
    {"NUL, line ends and high bytes stay", "\0\r\n\xC3\xA9\xFF"s, "'", "\0\r\n\xC3\xA9\xFF"s},
    {"nothing to escape", "plain text", "'", "plain text"},
    {"empty", "", "'", ""},
};

TEST(EscapeHtml, Cases) {
  for (const EscapeCase& c : EscapeCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.want, EscapeHtml(c.text, c.alsoEscaped));
  }
}

}  // namespace
}  // namespace prsloom
