// The highlighting adapter: the text of a block survives whatever it holds,
// unknown languages stay plain, and many threads at once give what one gives.
#include "md/highlight.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <thread>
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

// What another unit will do: convert many posts on many threads at once.
TEST(RenderMarkdown, ManyThreadsGiveWhatOneGives) {
  std::vector<std::string> posts;
  for (int i = 0; i < 24; ++i) {
    const char* language = i % 3 == 0 ? "c" : i % 3 == 1 ? "python" : "sh";
    posts.push_back("# Post " + std::to_string(i) + "\n\n## Part\n\n## Part\n\n```" + language +
                    "\nif (x == " + std::to_string(i) +
                    ") { return \"y\"; } # z\n```\n\nA[^1].\n\n"
                    "[^1]: Note.\n");
  }
  // Languages whose definitions take back references, so that a highlighter
  // fills in a copy of a state, while other threads use the same definition.
  for (int i = 0; i < 12; ++i) {
    const std::string n = std::to_string(i);
    posts.push_back(i % 2 == 0 ? "```lua\nx = " + n + " --[==[ a ]] b ]==] y = 'z'\n```\n"
                               : "```rs\nlet s = r##\"a \"# b\"##; let n = " + n + ";\n```\n");
  }
  MarkdownOptions options;
  options.HeadingIds = options.Footnotes = options.Highlight = true;
  std::vector<std::string> alone;
  for (const std::string& post : posts) alone.push_back(RenderMarkdown(post, options).Html);
  if (HighlighterWorks()) {
    EXPECT_NE(alone[alone.size() - 2].find("hl-comment\">--[==[ a ]] b ]==]<"), std::string::npos);
    EXPECT_NE(alone.back().find("hl-string\">r##&quot;a &quot;# b&quot;##<"), std::string::npos);
  }
  std::vector<std::vector<std::string>> byThread(8, std::vector<std::string>(posts.size()));
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < byThread.size(); ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 5; ++round) {
        for (std::size_t i = 0; i < posts.size(); ++i) {
          byThread[t][(i + t) % posts.size()] =
              RenderMarkdown(posts[(i + t) % posts.size()], options).Html;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const std::vector<std::string>& results : byThread) EXPECT_EQ(alone, results);
}

}  // namespace

}  // namespace prsloom
