#include "md/search_index.h"

#include <gtest/gtest.h>

namespace prsloom {

namespace {

TEST(SearchEntryJson, EscapesWhatAPageOrATemplateWouldTake) {
  SearchEntry entry{"C:\\x \"q\" </script> ^a~ é", "posts/a.html", "2026-01-02T00:00:00Z",
                    {"C++", "C#"}, "s & t", "text\n"};
  EXPECT_EQ(
      "{\"title\":\"C:\\\\x \\\"q\\\" \\u003c/script> \\u005ea\\u007e é\",\"link\":\"posts/"
      "a.html\",\"date\":\"2026-01-02T00:00:00Z\",\"tags\":[\"C++\",\"C#\"],\"summary\":\"s "
      "\\u0026 t\",\"text\":\"text\\n\"}",
      SearchEntryJson(entry));
  // Bytes that are not UTF-8 do not stop the index.
  entry.Title = "bad \xFF";
  EXPECT_NE(std::string::npos, SearchEntryJson(entry).find("bad \xEF\xBF\xBD"));
}

struct PlainCase {
  const char* why;
  std::string html;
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
