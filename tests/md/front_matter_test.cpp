/*
 * Checks how SplitFrontMatter divides a post into key and value fields and the Markdown body after
 * them. One table holds texts that must split, with the fields in order, and the other holds texts
 * that must raise FatalStop with a report naming file and line. Each table is walked by one test,
 * which passes "p.md" as the file name, so that name opens the expected reports.
 */
#include "md/front_matter.h"

#include <gtest/gtest.h>

#include <string>

#include "text/fatal_stop.h"

namespace prsloom {

namespace {

using namespace std::string_literals;

struct SplitCase {
  const char* why;
  std::string text;
  std::vector<std::pair<std::string, std::string>> fields;
  std::string body;
};

// When the first line is not exactly "---", the whole text is the body, even with just one blank
// after the dashes. The case with a zero byte needs the s suffix: a plain literal would end at
// that byte.
const SplitCase SplitCases[] = {
    {"no front matter", "# Hi\n", {}, "# Hi\n"},
    {"empty file", "", {}, ""},
    {"fields, CR LF lines",
     "---\r\ntitle: Bees\r\ndate: 2024-05-01\r\n---\r\nText\r\n",
     {{"title", "Bees"}, {"date", "2024-05-01"}},
     "Text\r\n"},
    {"quotes and outer blanks go, inner ones stay",
     "---\ntitle:   \"A: b \"  \nnote: 'x'\n---\n",
     {{"title", "A: b "}, {"note", "x"}},
     ""},
    {"empty value, blank and comment lines", "---\ntags:\n\n  # note\n---\nx", {{"tags", ""}}, "x"},
    {"only the first colon splits",
     "---\nurl: http://a.example/\n---\n",
     {{"url", "http://a.example/"}},
     ""},
    {"a byte-order mark before the opening line", "\xEF\xBB\xBF---\na: 1\n---\n", {{"a", "1"}}, ""},
    {"bytes of any value pass", "---\na: \x01\xFF\0^~\n---\n"s, {{"a", "\x01\xFF\0^~"s}}, ""},
    {"an opening line with more on it is Markdown", "--- \na: 1\n---\n", {}, "--- \na: 1\n---\n"},
    {"only front matter", "---\na: 1\n---", {{"a", "1"}}, ""},
};

TEST(SplitFrontMatter, Cases) {
  for (const SplitCase& c : SplitCases) {
    SCOPED_TRACE(c.why);
    const SplitPost post = SplitFrontMatter("p.md", c.text);
    std::vector<std::pair<std::string, std::string>> fields;
    for (const FrontField& field : post.Fields) fields.emplace_back(field.Key, field.Value);
    EXPECT_EQ(c.fields, fields);
    EXPECT_EQ(c.body, post.Body);
  }
}

struct BadCase {
  const char* why;
  std::string text;
  std::string report;
};

const BadCase BadCases[] = {
    {"unclosed", "---\na: 1\n", "p.md:1: the front matter opened here has no closing \"---\" line"},
    {"no colon", "---\na: 1\njust text\n---\n", "p.md:3: expected \"key: value\", found no \":\""},
    {"blank in a key", "---\nmy key: 1\n---\n", "p.md:2: \"my key\" cannot be a variable name"},
    {"starts with a digit", "---\n1st: x\n---\n", "p.md:2: \"1st\" cannot be a variable name"},
    {"a caret would open a reference", "---\na^b: x\n---\n", "p.md:2: \"a^b\" cannot be"},
    {"empty key", "---\n: x\n---\n", "p.md:2: \"\" cannot be a variable name"},
    {"reserved, any case", "---\nBody: x\n---\n",
     "p.md:2: \"Body\" is a value that prsloom-md writes"},
    {"twice, any case", "---\ntitle: a\nTITLE: b\n---\n", "p.md:3: \"TITLE\" is given twice"},
};

TEST(SplitFrontMatter, BadLinesNameTheirFileAndLine) {
  for (const BadCase& c : BadCases) {
    SCOPED_TRACE(c.why);
    try {
      SplitFrontMatter("p.md", c.text);
      // Reached only if nothing was thrown; it records the failure and the loop goes on.
      ADD_FAILURE() << "no stop";
    } catch (const FatalStop& stop) {
      EXPECT_EQ(0u, stop.report.find(c.report)) << stop.report;
    }
  }
}

}  // namespace

}  // namespace prsloom
