/*
 * Checks that front matter in YAML, TOML or JSON is told apart from the body, and that keys can be
 * added to it without harm to the rest. ReadFrontMatter gives the form, the values and the place
 * of the body; AddKeys takes that result together with the very text it was read from. The tests
 * on adding read the new text again and compare values, so they do not depend on how a key is
 * spelled out.
 */
#include "site/import_front.h"

#include <gtest/gtest.h>

#include <string>

#include "site/import_config.h"

namespace prsloom {
namespace {

using namespace std::string_literals;

// bodyLine counts from 1 at the top of the whole text, with the front matter included.
struct FrontCase {
  const char* why;
  std::string text;
  FrontForm form;
  std::string body;
  unsigned long bodyLine;
};

const FrontCase FrontCases[] = {
    {"YAML", "---\ntitle: A\n---\nBody\n", FrontForm::Yaml, "Body\n", 4},
    {"YAML ended by ...", "---\ntitle: A\n...\nBody", FrontForm::Yaml, "Body", 4},
    {"CR LF", "---\r\ntitle: A\r\n---\r\nBody\r\n", FrontForm::Yaml, "Body\r\n", 4},
    {"TOML", "+++\ntitle = \"A\"\n[params]\nx = 1\n+++\nBody", FrontForm::Toml, "Body", 6},
    {"JSON, a brace inside a string",
     "{\n  \"title\": \"A\",\n  \"n\": {\"x\": \"} \\\" }\"}\n}\nBody", FrontForm::Json, "Body", 5},
    {"a byte order mark first", "\xEF\xBB\xBF---\ntitle: A\n---\nBody", FrontForm::Yaml, "Body", 4},
    {"none", "# Title\n---\n", FrontForm::None, "# Title\n---\n", 1},
};

TEST(ReadFrontMatter, Forms) {
  for (const FrontCase& c : FrontCases) {
    SCOPED_TRACE(c.why);
    const Result<FrontMatter> read = ReadFrontMatter(c.text);
    ASSERT_TRUE(read.Ok()) << read.Failure.Reason;
    const FrontMatter& front = read.Value;
    EXPECT_EQ(c.form, front.Form);
    // BodyAt is an offset into the text as passed in, so a byte order mark at the front counts
    // towards it.
    EXPECT_EQ(c.body, c.text.substr(front.BodyAt));
    EXPECT_EQ(c.bodyLine, front.BodyLine);
    if (c.form != FrontForm::None) {
      EXPECT_EQ("A", MemberText(front.Values, "title"));
    }
  }
}

// Positions are those of the file, not of the front matter alone: "x = = 1" follows the "+++" line
// and a blank one, hence "3:". Finding the number at 0 means that the message begins with it.
TEST(ReadFrontMatter, ErrorsNameTheLineInTheFile) {
  const std::string yaml = ReadFrontMatter("---\ntitle: A\nbad: [1,\n---\n").Failure.Reason;
  EXPECT_EQ(0u, yaml.find("4")) << yaml;
  const std::string toml = ReadFrontMatter("+++\n\nx = = 1\n+++\n").Failure.Reason;
  EXPECT_EQ(0u, toml.find("3:")) << toml;
  EXPECT_EQ("1: the front matter has no closing \"---\" line",
            ReadFrontMatter("---\ntitle: A\n").Failure.Reason);
  EXPECT_EQ("1: the JSON front matter has no closing \"}\"",
            ReadFrontMatter("{\"a\": 1\n").Failure.Reason);
  // A list at the top level has no keys to look up, so it is refused although it is valid YAML.
  EXPECT_FALSE(ReadFrontMatter("---\n- a\n- b\n---\n").Ok());
}

// Keys added in each form read back as what was added, the rest unchanged.
TEST(AddKeys, ReadBackInEveryForm) {
  // The values hold quotes, a backslash, a line break, a tab and a control byte, which have to be
  // escaped in a way each form can read back.
  AddedKey redirect;
  redirect.Key = "aliases";
  redirect.IsList = true;
  redirect.Items = {"/old/\"quoted\"\\", "/two/"};
  AddedKey draft;
  draft.Key = "draft";
  draft.Text = "true";
  draft.Bare = true;
  AddedKey link;
  link.Key = "permalink";
  link.Text = "/a\nb\t\x01/";
  // In TOML a key written after [params] would belong to that table, so new keys must come before
  // it. "{}" has no member for a comma to follow, and the last text has no front matter at all, so
  // one must be made.
  const std::string texts[] = {"---\ntitle: A\n---\nBody\n",
                               "---\r\ntitle: A\r\n---\r\nBody\r\n",
                               "+++\ntitle = \"A\"\n[params]\nx = 1\n+++\nBody\n",
                               "{\"title\": \"A\"}\nBody\n",
                               "{}\nBody\n",
                               "Body\n"};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    const Result<FrontMatter> read = ReadFrontMatter(text);
    ASSERT_TRUE(read.Ok()) << read.Failure.Reason;
    const FrontMatter& front = read.Value;
    const std::string added = AddKeys(text, front, {redirect, draft, link});
    const Result<FrontMatter> readAgain = ReadFrontMatter(added);
    ASSERT_TRUE(readAgain.Ok()) << added;
    const FrontMatter& again = readAgain.Value;
    // The body must stay the same byte for byte, its CR LF included.
    EXPECT_EQ(text.substr(front.BodyAt), added.substr(again.BodyAt));
    EXPECT_EQ("true", MemberText(again.Values, "draft"));
    EXPECT_EQ("/a\nb\t\x01/", MemberText(again.Values, "permalink"));
    EXPECT_EQ((std::vector<std::string>{"/old/\"quoted\"\\", "/two/"}),
              WordsOf(Member(again.Values, "aliases")));
    // "{}" and the text without front matter never had a title to keep.
    if (front.Form != FrontForm::None && !front.Values.Members.empty()) {
      EXPECT_EQ("A", MemberText(again.Values, "title"));
    }
  }
}

// A list gives its items and a plain value is split at runs of blanks. A key without a value and a
// null pointer, as for a key that is not there, both give no words. Asking for "B" finds "b".
TEST(WordsOf, ListsAndBlankSeparatedWords) {
  const Result<FrontMatter> read = ReadFrontMatter("---\na: [x, y]\nb: news  hives\nc:\n---\n");
  ASSERT_TRUE(read.Ok()) << read.Failure.Reason;
  const FrontMatter& front = read.Value;
  EXPECT_EQ((std::vector<std::string>{"x", "y"}), WordsOf(Member(front.Values, "a")));
  EXPECT_EQ((std::vector<std::string>{"news", "hives"}), WordsOf(Member(front.Values, "B")));
  EXPECT_TRUE(WordsOf(Member(front.Values, "c")).empty());
  EXPECT_TRUE(WordsOf(nullptr).empty());
}

}  // namespace
}  // namespace prsloom
