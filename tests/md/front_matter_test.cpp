/*
 * Checks how SplitFrontMatter parts a post into front matter fields and body, for YAML, TOML and
 * JSON. The texts are passed in memory under the name "p.md", which the expected reports and
 * warnings then carry. Good input is compared field by field and byte by byte. Front matter that
 * cannot be read must throw MdStop with a report that begins with file and line, while keys that
 * cannot be used are left out with a warning and the rest of the post is still returned.
 */
#include "md/front_matter.h"

#include <gtest/gtest.h>

#include <string>

#include "md/md_stop.h"

namespace prsloom {

namespace {

using namespace std::string_literals;

// The fields are compared in order, with nested keys joined by underscores: path under image
// becomes image_path. Items of a list of maps are numbered from 1, and the count follows them, as
// in authors_1_name, authors_2_name, authors_count. The body must match to the byte, line ends
// included.
struct SplitCase {
  const char* why;
  std::string text;
  std::vector<std::pair<std::string, std::string>> fields;
  std::string body;
};

// Each form's escapes, nulls, nesting and lists, and where the body starts.
const SplitCase SplitCases[] = {
    {"no front matter", "# Hi\n", {}, "# Hi\n"},
    {"empty file", "", {}, ""},
    {"fields, CR LF lines",
     "---\r\ntitle: Bees\r\ndate: 2024-05-01\r\n---\r\nText\r\n",
     {{"title", "Bees"}, {"date", "2024-05-01"}},
     "Text\r\n"},
    {"quotes go, what is inside them stays", "---\ntitle:   \"A: b \"  \nnote: 'x'\n---\n",
     {{"title", "A: b "}, {"note", "x"}}, ""},
    {"YAML escapes and '' in single quotes",
     "---\ntitle: \"Say \\\"hi\\\"\"\nsub: 'It''s here'\n---\n",
     {{"title", "Say \"hi\""}, {"sub", "It's here"}}, ""},
    {"~ and nothing are empty", "---\na: ~\ntags:\n\n  # note\n---\nx", {{"a", ""}, {"tags", ""}}, "x"},
    {"keys in any case are one key, in lower case", "---\nTitle: T\nDRAFT: true\n---\n",
     {{"title", "T"}, {"draft", "true"}}, ""},
    {"a nested map", "---\nimage:\n  path: a.png\n  alt: A\n---\n",
     {{"image_path", "a.png"}, {"image_alt", "A"}}, ""},
    {"a list of maps", "---\nauthors:\n  - name: A\n  - name: B\n---\n",
     {{"authors_1_name", "A"}, {"authors_2_name", "B"}, {"authors_count", "2"}}, ""},
    {"a comment after a list", "---\ntags: [C, C++, \"C#\"]  # note\n---\n",
     {{"tags", "C, C++, C#"}}, ""},
    {"a literal block", "---\nabout: |\n  one\n  two\n---\n", {{"about", "one\ntwo\n"}}, ""},
    {"a Jekyll date", "---\ndate: 2025-01-29 18:15:32 +0530\n---\n",
     {{"date", "2025-01-29 18:15:32 +0530"}}, ""},
    {"blanks after the marks, and ... closing YAML", "--- \na: 1\n...\nx",
     {{"a", "1"}}, "x"},
    {"a byte-order mark before the opening line", "\xEF\xBB\xBF---\na: 1\n---\n", {{"a", "1"}}, ""},
    {"an opening line with more on it is Markdown", "--- x\na: 1\n---\n", {}, "--- x\na: 1\n---\n"},
    {"only front matter", "---\na: 1\n---", {{"a", "1"}}, ""},
    {"YAML takes a Ctrl-Z in a plain value (written later as a reference)", "---\na: x\x1Ay\n---\n",
     {{"a", "x\x1Ay"}}, ""},
    {"TOML between +++ lines", "+++\ntitle = \"Say \\\"hi\\\"\"\ndate = 2025-01-29T18:15:32+05:30\n"
     "draft = false\ntags = ['a', 'b']\n[params]\nauthor = 'A'\n+++\nBody\n",
     {{"title", "Say \"hi\""}, {"date", "2025-01-29T18:15:32+05:30"}, {"draft", "false"},
      {"tags", "a, b"}, {"params_author", "A"}}, "Body\n"},
    {"TOML arrays of tables", "+++\n[[authors]]\nname = 'A'\n+++\n",
     {{"authors_1_name", "A"}, {"authors_count", "1"}}, ""},
    {"a JSON object from the first byte",
     "{\n  \"title\": \"Caf\\u00e9 \\\"x\\\"\",\n  \"n\": null,\n  \"tags\": [\"a\", \"b\"],\n"
     "  \"img\": {\"alt\": \"}\"}\n}\nBody\n",
     {{"title", "Caf\xC3\xA9 \"x\""}, {"n", ""}, {"tags", "a, b"}, {"img_alt", "}"}}, "Body\n"},
    {"a JSON object on one line", "{\"a\": 1}\nBody", {{"a", "1"}}, "Body"},
    {"a template tag is Markdown", "{% raw %}\nx\n", {}, "{% raw %}\nx\n"},
    {"{{ is Markdown too", "{{< youtube x >}}\n", {}, "{{< youtube x >}}\n"},
};

TEST(SplitFrontMatter, Cases) {
  for (const SplitCase& c : SplitCases) {
    SCOPED_TRACE(c.why);
    const SplitPost post = SplitFrontMatter("p.md", c.text);
    std::vector<std::pair<std::string, std::string>> fields;
    // Only key and value are copied; lines and the list flag have tests of their own below.
    for (const FrontField& field : post.Fields) fields.emplace_back(field.Key, field.Value);
    EXPECT_EQ(c.fields, fields);
    EXPECT_EQ(c.body, post.Body);
  }
}

TEST(SplitFrontMatter, ListsKeepTheirItems) {
  const SplitPost post = SplitFrontMatter("p.md", "---\ntags: [C, C++, \"C#\"]\ncsv: a, b\n---\n");
  // An assertion, since indexing Fields below is undefined if fewer came back.
  ASSERT_EQ(2u, post.Fields.size());
  EXPECT_TRUE(post.Fields[0].IsList);
  // The items are kept apart from the joined text "C, C++, C#" that the same field has as its
  // value.
  EXPECT_EQ((std::vector<std::string>{"C", "C++", "C#"}), ItemsOf(post.Fields[0]));
  // A plain value with commas is one value, and still a list to a taxonomy.
  EXPECT_FALSE(post.Fields[1].IsList);
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), ItemsOf(post.Fields[1]));
}

TEST(SplitFrontMatter, FieldsHaveTheirLinesInTheFile) {
  for (const char* text : {"---\na: 1\nb: 2\n---\n", "+++\na = 1\nb = 2\n+++\n",
                           "{\"a\": 1,\n\"b\": 2}\n"}) {
    SCOPED_TRACE(text);
    const SplitPost post = SplitFrontMatter("p.md", text);
    ASSERT_EQ(2u, post.Fields.size());
    const unsigned long first = text[0] == '{' ? 1 : 2;
    EXPECT_EQ(first, post.Fields[0].Line);
    EXPECT_EQ(first + 1, post.Fields[1].Line);
  }
}

struct BadCase {
  const char* why;
  std::string text;
  std::string report;
};

const BadCase BadCases[] = {
    {"unclosed", "---\na: 1\n", "p.md:1: the front matter opened here has no closing \"---\" line"},
    {"unclosed TOML", "+++\na = 1\n", "p.md:1: the front matter opened here has no closing \"+++\""},
    {"unclosed JSON", "{\"a\": 1\n", "p.md:1: the front matter opened here has no closing \"}\""},
    {"YAML that does not read names its place and line", "---\na: 1\nb: c: d\n---\n",
     "p.md:3:5: invalid YAML front matter: "},
    {"TOML too", "+++\na = 1\nb = \n+++\n", "p.md:3:"},
    {"JSON too", "{\n\"a\": 1,\n}\n", "p.md:3:1: invalid JSON front matter: "},
    {"a list at the top", "---\n- a\n---\n", "p.md:2:1: invalid YAML front matter: not a map"},
    {"twice, any case", "---\ntitle: a\nTITLE: b\n---\n", "p.md:3: \"TITLE\" is given twice"},
    {"a nested key that meets a flat one", "---\nimage_alt: a\nimage:\n  alt: b\n---\n",
     "p.md:4: \"image_alt\" is given twice"},
    {"bytes that are no UTF-8", "---\na: 1\nb: \xFF\n---\n", "p.md:3:4: invalid YAML front matter: a byte that is no UTF-8"},
    {"a NUL byte", "---\na: \0\n---\n"s, "p.md:2:4: invalid YAML front matter: a NUL byte"},
    {"TOML refuses a bare Ctrl-Z in a string", "+++\nt = \"a\x1A\"\n+++\n", "p.md:2:"},
    {"JSON too", "{\"t\": \"a\x1A\"}\n", "p.md:1:"},
};

TEST(SplitFrontMatter, BadFrontMatterNamesItsFileAndLine) {
  for (const BadCase& c : BadCases) {
    SCOPED_TRACE(c.why);
    try {
      SplitFrontMatter("p.md", c.text);
      // Reached only if the call returned, that is, if bad front matter was accepted.
      ADD_FAILURE() << "no stop";
    } catch (const MdStop& stop) {
      // Position 0 makes this a prefix match: file, line and the start of the message are fixed,
      // and the detail after them may vary.
      EXPECT_EQ(0u, stop.report.find(c.report)) << stop.report;
    }
  }
}

// The reserved names are matched in any case: "Body" is refused like "toc", and the warning shows
// the key as the post spells it. Neither stops the conversion, so title still comes through.
TEST(SplitFrontMatter, AKeyThatIsWrittenHereIsLeftOutWithAWarning) {
  const SplitPost post = SplitFrontMatter("p.md", "+++\ntitle = 'T'\ntoc = true\nBody = 'x'\n+++\n");
  ASSERT_EQ(1u, post.Fields.size());
  EXPECT_EQ("title", post.Fields[0].Key);
  EXPECT_EQ((std::vector<std::string>{
                "p.md:3: warning: \"toc\" is a value that prsloom-md writes itself: the front "
                "matter's is left out",
                "p.md:4: warning: \"Body\" is a value that prsloom-md writes itself: the front "
                "matter's is left out"}),
            post.Warnings);
}

TEST(SplitFrontMatter, KeysThatCannotBeVariablesAreLeftOutWithAWarning) {
  // Five keys fail for different reasons: a blank, a leading digit, a ^, no characters at all and
  // a colon. The good key comes last, to show that reading goes on after them.
  const SplitPost post = SplitFrontMatter(
      "p.md", "---\nmy key: 1\n1st: x\na^b: x\n\"\": x\nog:image: i.png\ntitle: T\n---\n");
  ASSERT_EQ(1u, post.Fields.size());
  EXPECT_EQ("title", post.Fields[0].Key);
  std::string lines;
  // Cuts each warning before " cannot", which leaves place and key, so one comparison checks all
  // five and their order. The wording is checked once, below.
  for (const std::string& warning : post.Warnings) lines += warning.substr(0, warning.find(" cannot")) + "\n";
  EXPECT_EQ(
      "p.md:2: warning: \"my key\"\np.md:3: warning: \"1st\"\np.md:4: warning: \"a^b\"\n"
      "p.md:5: warning: \"\"\np.md:6: warning: \"og:image\"\n",
      lines);
  EXPECT_NE(std::string::npos, post.Warnings[0].find("cannot be a variable name")) << post.Warnings[0];
}

TEST(SplitFrontMatter, AReadErrorShowsTheLineItRead) {
  try {
    SplitFrontMatter("p.md", "---\ntitle: ok\ntags: [a, b\nx: 1\n---\n");
    ADD_FAILURE() << "no stop";
  } catch (const MdStop& stop) {
    EXPECT_NE(std::string::npos, stop.report.find("(the line reads \"")) << stop.report;
  }
}

}  // namespace

}  // namespace prsloom
