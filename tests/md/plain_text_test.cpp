/*
 * Feeds a table of HTML fragments to PlainTextOfHtml and compares each result, byte for byte, with
 * the expected text.
 */
#include "md/plain_text.h"

#include <gtest/gtest.h>

namespace prsloom {

namespace {

struct PlainCase {
  const char* why;
  std::string html;
  // Counted in bytes, not characters: at 3, the second two-byte letter would end at byte 4, so one
  // letter is kept. At 12 the cut falls inside gamma and moves back to the blank after beta.
  std::size_t limit;
  std::string text;
};

const PlainCase PlainCases[] = {
    {"tags dropped, blocks part words", "<p>One <em>t</em>wo</p>\n<p>three</p>", 100,
     "One two three"},
    {"references resolved", "<p>a &amp; b &lt;c&gt; &#94;&#126; &#x2014; &bogus; &</p>", 100,
     "a & b <c> ^~ \xE2\x80\x94 &bogus; &"},
    {"heading links dropped", "<h2 id=\"x\">Title<a class=\"anchor\" href=\"#x\">#</a></h2>",
     100, "Title"},
    {"cut at a blank", "<p>alpha beta gamma</p>", 12, "alpha beta"},
    {"a long word cut before a whole character", "<p>\xC3\xA9\xC3\xA9\xC3\xA9</p>", 3,
     "\xC3\xA9"},
    {"an unclosed tag ends the text", "<p>a <b", 100, "a"},
};

TEST(PlainTextOfHtml, Cases) {
  for (const PlainCase& c : PlainCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.text, PlainTextOfHtml(c.html, c.limit));
  }
}

}  // namespace

}  // namespace prsloom
