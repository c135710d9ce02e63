/*
 * Feeds short YAML, TOML and JSON texts to the three readers and checks the tree, or the error,
 * that comes back. The readers share one signature, so a table of cases goes through the same
 * helper whichever reader it is for: ExpectReads compares the tree's one-line Dump, ExpectFails
 * looks at the line and wording of the error. Each case starts from a fresh node and error, so no
 * case leans on the one before. What a dump leaves out, the line and column of a value, has tests
 * of its own, and so do limits that need a built text.
 */
#include <gtest/gtest.h>

#include <string>

#include "formats/doc_node.h"
#include "formats/json_reader.h"
#include "formats/toml_reader.h"
#include "formats/yaml_reader.h"

namespace prsloom {
namespace {

using namespace std::string_literals;

// A tree in one line: ~ for null, "..." for a quoted scalar, [a, b], {k: v}.
std::string Dump(const DocNode& node) {
  switch (node.Type) {
    case DocNode::Kind::Null:
      return "~";
    case DocNode::Kind::Scalar:
      // The text goes in unescaped, so a quote or line end inside a scalar shows raw: the text Say
      // "hi" dumps as "Say "hi"", with two quotes at the end.
      return node.Quoted ? "\"" + node.Text + "\"" : node.Text;
    case DocNode::Kind::List: {
      std::string text = "[";
      // A size of 1 means that only the opening bracket is there, so the first item gets no comma:
      // "[", then "[a", then "[a, b". The map below does the same with its brace.
      for (const DocNode& item : node.Items) text += (text.size() > 1 ? ", " : "") + Dump(item);
      return text + "]";
    }
    case DocNode::Kind::Map: {
      std::string text = "{";
      for (const auto& [key, value] : node.Members) {
        text += (text.size() > 1 ? ", " : "") + key + ": " + Dump(value);
      }
      return text + "}";
    }
  }
  // For a Type that matches no case above; without it the function would end with no value
  // returned.
  return "?";
}

using Reader = bool (*)(std::string_view, DocNode&, DocError&);

struct ReadCase {
  const char* why;
  std::string text;
  std::string want;
};

// A failed ASSERT returns from this helper alone, so the loop that calls it goes on to the next
// case. The trace puts `why` into each failure message, as the line number is the same for all
// cases.
void ExpectReads(Reader read, const ReadCase& c) {
  SCOPED_TRACE(c.why);
  DocNode node;
  DocError error;
  ASSERT_TRUE(read(c.text, node, error)) << error.Line << ":" << error.Column << ": "
                                         << error.Message;
  EXPECT_EQ(c.want, Dump(node));
}

struct FailCase {
  const char* why;
  // A std::string, so that a case can hold a NUL byte: "a: b\0c\n"s keeps its 7 characters, where
  // a plain literal turned into a string would stop after 4.
  std::string text;
  unsigned long line;  // 0: any
  std::string saying;  // a part of the message
};

// When the reader accepts a text that it should refuse, the dump of what it made of it becomes the
// failure message.
void ExpectFails(Reader read, const FailCase& c) {
  SCOPED_TRACE(c.why);
  DocNode node;
  DocError error;
  ASSERT_FALSE(read(c.text, node, error)) << Dump(node);
  if (c.line != 0) {
    EXPECT_EQ(c.line, error.Line) << error.Message;
  }
  // An empty `saying` is found in every message, so such a case checks only that the read fails
  // and, if given, its line.
  EXPECT_NE(std::string::npos, error.Message.find(c.saying)) << error.Message;
}

// In `want`, quotes are part of the check: quoted scalars, block texts and !!str values carry
// them, plain scalars do not, so 2025 and "2025" stay apart. In the merge case the map's own y: 2
// wins over the y: 1 of the anchor. When adding bytes such as \xA9, mind that a hex escape
// swallows any hex digits that follow it.
const ReadCase YamlCases[] = {
    {"double quotes resolve escapes", "t: \"Say \\\"hi\\\"\\t\\u00e9\"", "{t: \"Say \"hi\"\t\xC3\xA9\"}"},
    {"'' in single quotes is one quote", "t: 'It''s here'", "{t: \"It's here\"}"},
    {"~, null and nothing are null", "a: ~\nb:\nc: null\nd: NULL", "{a: ~, b: ~, c: ~, d: ~}"},
    {"a quoted number or flag stays text", "y: \"2025\"\nn: 2025\nb: 'true'\nc: true",
     "{y: \"2025\", n: 2025, b: \"true\", c: true}"},
    {"nested maps", "image:\n  path: a.png\n  alt: A cat\n", "{image: {path: a.png, alt: A cat}}"},
    {"a list of maps", "authors:\n  - name: A\n    url: x\n  - name: B\n",
     "{authors: [{name: A, url: x}, {name: B}]}"},
    {"a comment after a flow list", "tags: [a, b]  # note\n", "{tags: [a, b]}"},
    {"C, C++ and C# are three items", "tags: [C, C++, \"C#\"]", "{tags: [C, C++, \"C#\"]}"},
    {"a block list", "tags:\n- a\n- b c\n", "{tags: [a, b c]}"},
    {"a literal block keeps its lines", "body: |\n  one\n  two\n", "{body: \"one\ntwo\n\"}"},
    {"a folded block joins them", "body: >\n  one\n  two\n", "{body: \"one two\n\"}"},
    {"a Jekyll date is one plain scalar", "date: 2025-01-29 18:15:32 +0530",
     "{date: 2025-01-29 18:15:32 +0530}"},
    {"a merge key takes the anchored map's keys", "base: &b {x: 1, y: 1}\nother:\n  <<: *b\n  y: 2\n",
     "{base: {x: 1, y: 1}, other: {x: 1, y: 2}}"},
    {"!!str makes a string", "v: !!str 2025", "{v: \"2025\"}"},
    {"CR LF line ends", "a: 1\r\nb: two\r\n", "{a: 1, b: two}"},
    {"high bytes are text", "t: caf\xC3\xA9 \xE2\x9C\x93", "{t: caf\xC3\xA9 \xE2\x9C\x93}"},
    {"an empty text is null", "", "~"},
    {"only a comment is null", "# nothing\n", "~"},
    {"keys keep their order and case", "Zeta: 1\nalpha: 2", "{Zeta: 1, alpha: 2}"},
};

TEST(ReadYaml, Cases) {
  for (const ReadCase& c : YamlCases) ExpectReads(ReadYaml, c);
}

const FailCase YamlFailures[] = {
    {"an unclosed flow list", "a: [1, 2\nb: 3\n", 0, ""},
    {"a value after a value", "a: b: c\n", 1, ""},
    {"an unclosed quote", "a: \"open\n", 0, ""},
    {"two documents", "a: 1\n---\nb: 2\n", 2, "more than one document"},
    {"an alias to no anchor", "a: *nowhere\n", 1, "names no anchor"},
    {"a list as a key", "? [a, b]\n: c\n", 1, "a key that is a list or a map"},
    {"nesting past the cap", std::string(65, '[') + std::string(65, ']'), 1, "nested more than 64"},
    {"an alias that puts a deep list down deep again",
     "a: &d " + std::string(40, '[') + std::string(40, ']') + "\nb: " + std::string(30, '[') +
         "*d" + std::string(30, ']') + "\n",
     2, "nested more than 64"},
    {"a NUL byte", "a: b\0c\n"s, 1, "a NUL byte"},
    {"bytes that are no UTF-8", "a: 1\nb: caf\xE9\n", 2, "no UTF-8"},
    {"a directive of bytes that are no UTF-8", "%z\xFF\xFF\xFF>]", 1, "no UTF-8"},
    {"an overlong form", "a: \xC0\xAF\n", 1, "no UTF-8"},
};

TEST(ReadYaml, Failures) {
  for (const FailCase& c : YamlFailures) ExpectFails(ReadYaml, c);
}

TEST(ReadYaml, AliasesCannotMultiplyPastTheBudget) {
  // Each line doubles the one before: 2^40 values if copied out.
  std::string text = "a0: &a0 [x, x]\n";
  // The first turn adds "a1: &a1 [*a0, *a0]". The text ends at 41 short lines and a40 is 41 lists
  // deep, below the nesting cap of 64, so the message checked below must come from the count of
  // expanded aliases.
  for (int i = 1; i <= 40; ++i) {
    const std::string before = "*a" + std::to_string(i - 1);
    text += "a" + std::to_string(i) + ": &a" + std::to_string(i) + " [" + before + ", " + before +
            "]\n";
  }
  DocNode node;
  DocError error;
  ASSERT_FALSE(ReadYaml(text, node, error));
  EXPECT_NE(std::string::npos, error.Message.find("aliases expand")) << error.Message;
}

// The other side of the "nesting past the cap" case: 64 lists are read, 65 are refused. Both must
// move if the cap does.
TEST(ReadYaml, NestingAtTheCapIsRead) {
  DocNode node;
  DocError error;
  EXPECT_TRUE(ReadYaml(std::string(64, '[') + std::string(64, ']'), node, error))
      << error.Message;
}

TEST(ReadYaml, PlacesAreOneBased) {
  DocNode node;
  DocError error;
  ASSERT_TRUE(ReadYaml("a: 1\nimage:\n  alt: \"x\"\n", node, error));
  // An ASSERT, as the next line would index past the end if the second member were missing.
  ASSERT_EQ(2u, node.Members.size());
  const DocNode& alt = node.Members[1].second.Members[0].second;
  EXPECT_EQ(3u, alt.Line);
  // Two spaces, "alt", a colon and a space fill columns 1 to 7, so the value starts at its opening
  // quote in column 8.
  EXPECT_EQ(8u, alt.Column);
}

// Some values come back in a normal form, not as written: 1.5e3 as 1500.0, and the space between
// date and time as T. Empty text gives an empty map here, where YAML gives null.
const ReadCase TomlCases[] = {
    {"basic strings resolve escapes", "t = \"Say \\\"hi\\\"\\t\\u00E9\"", "{t: \"Say \"hi\"\t\xC3\xA9\"}"},
    {"literal strings keep backslashes", "p = 'C:\\path'", "{p: \"C:\\path\"}"},
    {"keys in document order, not name order", "zeta = 1\nalpha = 2\nmid = 3",
     "{zeta: 1, alpha: 2, mid: 3}"},
    {"an offset date-time in RFC 3339 form", "d = 2025-01-29T18:15:32+05:30",
     "{d: 2025-01-29T18:15:32+05:30}"},
    {"fractional seconds and Z", "d = 1979-05-27 07:32:00.999Z", "{d: 1979-05-27T07:32:00.999Z}"},
    {"a local date", "d = 2025-01-29", "{d: 2025-01-29}"},
    {"numbers, floats and flags", "i = -12\nf = 3.0\ng = 1.5e3\nb = true",
     "{i: -12, f: 3.0, g: 1500.0, b: true}"},
    {"a table", "title = \"T\"\n[params]\nauthor = \"A\"\n", "{title: \"T\", params: {author: \"A\"}}"},
    {"an array of tables", "[[authors]]\nname = \"A\"\n[[authors]]\nname = \"B\"\n",
     "{authors: [{name: \"A\"}, {name: \"B\"}]}"},
    {"an inline table and an array", "img = {path = \"a.png\", alt = \"A\"}\ntags = [\"a\", \"b\"]",
     "{img: {path: \"a.png\", alt: \"A\"}, tags: [\"a\", \"b\"]}"},
    {"a multi-line string", "b = \"\"\"\none\ntwo\"\"\"", "{b: \"one\ntwo\"}"},
    {"CR LF line ends", "a = 1\r\nb = 'two'\r\n", "{a: 1, b: \"two\"}"},
    {"an empty text is an empty table", "", "{}"},
};

TEST(ReadToml, Cases) {
  for (const ReadCase& c : TomlCases) ExpectReads(ReadToml, c);
}

// "a.k.k...k" with `parts` parts after the first.
std::string DottedKey(int parts) {
  std::string key = "a";
  for (int i = 0; i < parts; ++i) key += ".k";
  return key;
}

// DottedKey(70) names 71 keys, one map inside the other, so the cap of 64 is passed without a
// single bracket.
const FailCase TomlFailures[] = {
    {"a key without a value", "a = 1\nb =\n", 2, ""},
    {"a key given twice", "a = 1\na = 2\n", 2, ""},
    {"an unclosed string", "t = \"open\n", 1, ""},
    {"a bare word value", "t = hello\n", 1, ""},
    {"dotted keys past the cap", DottedKey(70) + " = 1\n",
     1, "nested more than 64"},
    {"a NUL byte", "t = \"a\0b\"\n"s, 1, ""},
};

TEST(ReadToml, Failures) {
  for (const FailCase& c : TomlFailures) ExpectFails(ReadToml, c);
}

// Numbers keep their spelling, so 1.50 does not lose its zero. Both members of a repeated key
// stay, in order; code that looks up a key must expect that.
const ReadCase JsonCases[] = {
    {"escapes resolved", R"({"t": "Say \"hi\"\t\u00e9"})", "{t: \"Say \"hi\"\t\xC3\xA9\"}"},
    {"null, flags and numbers as written", R"({"n": null, "b": false, "i": 12, "f": 1.50})",
     "{n: ~, b: false, i: 12, f: 1.50}"},
    {"nesting and lists", R"({"img": {"path": "a.png"}, "tags": ["a", "b"], "a": [{"n": 1}]})",
     "{img: {path: \"a.png\"}, tags: [\"a\", \"b\"], a: [{n: 1}]}"},
    {"a key given twice is kept twice", R"({"a": 1, "a": 2})", "{a: 1, a: 2}"},
    {"CR LF between values", "{\r\n\"a\": 1,\r\n\"b\": 2\r\n}", "{a: 1, b: 2}"},
};

TEST(ReadJson, Cases) {
  for (const ReadCase& c : JsonCases) ExpectReads(ReadJson, c);
}

const FailCase JsonFailures[] = {
    {"a trailing comma", "{\n\"a\": 1,\n}", 3, ""},
    {"an unclosed object", "{\"a\": 1", 1, ""},
    {"a bare word", "{\n  \"a\": yes\n}", 2, ""},
    {"nesting past the cap", std::string(65, '[') + std::string(65, ']'), 1, "nested more than 64"},
    {"a NUL byte in a string", "{\"a\": \"x\0\"}"s, 1, ""},
};

TEST(ReadJson, Failures) {
  for (const FailCase& c : JsonFailures) ExpectFails(ReadJson, c);
}

TEST(ReadJson, KeysAndValuesHaveTheirLines) {
  DocNode node;
  DocError error;
  ASSERT_TRUE(ReadJson("{\n  \"a\": 1,\n  \"b\": \"x\",\n  \"c\": [true]\n}", node, error));
  ASSERT_EQ(3u, node.Members.size());
  EXPECT_EQ(2u, node.Members[0].second.Line);
  EXPECT_EQ(3u, node.Members[1].second.Line);
  EXPECT_EQ(8u, node.Members[1].second.Column);
  EXPECT_EQ(4u, node.Members[2].second.Line);
}

}  // namespace
}  // namespace prsloom
