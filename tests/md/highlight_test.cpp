// The highlighting adapter: the text of a block survives whatever it holds,
// unknown languages stay plain, and a block seen again gives what it gave.
#include "md/highlight.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "md/markdown.h"

namespace prsloom {

namespace {

// The text of highlighted HTML: tags taken out, the four references read.
std::string TextOf(const std::string& html) {
  std::string text;
  for (std::size_t i = 0; i < html.size(); ++i) {
    if (html[i] == '<') {
      i = html.find('>', i);
      continue;
    }
    bool matched = false;
    for (const auto& [reference, c] : {std::pair<std::string_view, char>{"&amp;", '&'},
                                       {"&lt;", '<'},
                                       {"&gt;", '>'},
                                       {"&quot;", '"'}}) {
      if (html.compare(i, reference.size(), reference) == 0) {
        text += c;
        i += reference.size() - 1;
        matched = true;
        break;
      }
    }
    if (!matched) text += html[i];
  }
  return text;
}

// Skipped in a build without the library (failed in CI, which has it).
bool HighlighterWorks() {
  std::string html;
  if (HighlightCode("c", "int x;\n", html)) return true;
  const char* ci = std::getenv("CI");
  if (ci != nullptr && std::string(ci) == "true") ADD_FAILURE() << "no code highlighting in CI";
  return false;
}

TEST(HighlightCode, KeepsEveryByteOfRandomCode) {
  if (!HighlighterWorks()) GTEST_SKIP() << "built without code highlighting, or no definitions";
  const std::string alphabet = "ab01 \t\n\r\"'\\/*#<>&;{}()[]-+=.$^~`\x01\xC3\xA9\xFF";
  std::mt19937 random(19);
  int highlighted = 0;
  for (int round = 0; round < 400; ++round) {
    std::string code;
    const std::size_t length = random() % 200;
    for (std::size_t i = 0; i < length; ++i) code += alphabet[random() % alphabet.size()];
    for (const char* language : {"c", "js", "python", "sh", "html", "sql"}) {
      std::string html;
      if (!HighlightCode(language, code, html)) continue;
      ++highlighted;
      ASSERT_EQ(code, TextOf(html)) << language << " " << round;
      EXPECT_EQ(std::string::npos, html.find("style=")) << "classes, not inline styles";
    }
  }
  EXPECT_GT(highlighted, 2000);
}

TEST(HighlightCode, LeavesWhatItCannotHighlightPlain) {
  if (!HighlighterWorks()) GTEST_SKIP() << "built without code highlighting, or no definitions";
  std::string html;
  for (const char* language : {"", "no-such-language", "../../etc/passwd", "C\n", "lang.map"}) {
    EXPECT_FALSE(HighlightCode(language, "int x;\n", html)) << language;
  }
  EXPECT_TRUE(HighlightCode("JS", "var x;\n", html)) << "names are taken in any case";
  EXPECT_FALSE(HighlightCode("c", std::string(3000, 'x') + "\n", html)) << "a line too long";
}

// Each distinct block is highlighted once and recalled after: by its
// language and its text both.
TEST(HighlightCode, ABlockSeenAgainGivesWhatItGaveInItsLanguage) {
  if (!HighlighterWorks()) GTEST_SKIP() << "built without code highlighting, or no definitions";
  const std::string code = "def f(x): return x # y\n";
  std::string first[2], again[2], unknown = "left alone";
  const char* const languages[] = {"python", "c"};
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(HighlightCode(languages[i], code, first[i]));
  EXPECT_NE(first[0], first[1]) << "python and C colour it differently";
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(HighlightCode(languages[i], code, again[i]));
    EXPECT_EQ(first[i], again[i]) << languages[i];
  }
  EXPECT_FALSE(HighlightCode("no-such-language", code, unknown));
  EXPECT_TRUE(HighlightCode("Python", code, again[0]));
  EXPECT_EQ(first[0], again[0]) << "the language in another case is the same language";
}

}  // namespace

}  // namespace prsloom
