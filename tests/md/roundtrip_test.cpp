// The round trip over every example in the CommonMark and GFM example files:
// prsloom-md, then prsloom over "^body^", gives the library's own HTML for
// the example (its command-line program, with the same options and
// extensions) once the escapes are undone and CR LF is read as LF.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "md_support.h"

namespace prsloom::e2e {

namespace {

const std::string Fence = "````````````````````````````````";

struct Example {
  std::string Origin;  // the file and the line where the example starts
  std::string Markdown;
};

std::string WithTabs(std::string text) {
  const std::string arrow = "\xE2\x86\x92";  // the examples write a tab as an arrow
  for (std::size_t at = text.find(arrow); at != std::string::npos; at = text.find(arrow, at)) {
    text.replace(at, arrow.size(), "\t");
  }
  return text;
}

// The examples of one file: the Markdown between a fence line that ends in
// "example" (GFM adds the extension's name) and the line ".".
std::vector<Example> ReadExamples(const std::string& name, const std::string& bytes) {
  std::vector<Example> examples;
  bool inMarkdown = false, inExample = false;
  std::string markdown;
  std::size_t lineNumber = 0, startLine = 0;
  for (std::size_t start = 0; start < bytes.size();) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    const std::string line = bytes.substr(start, end - start);
    ++lineNumber;
    if (!inExample && line.rfind(Fence + " example", 0) == 0) {
      inExample = inMarkdown = true;
      markdown.clear();
      startLine = lineNumber;
    } else if (inExample && line == Fence) {
      inExample = false;
    } else if (inMarkdown && line == ".") {
      inMarkdown = false;
      examples.push_back({name + ":" + std::to_string(startLine), WithTabs(markdown)});
    } else if (inMarkdown) {
      markdown += line + "\n";
    }
    start = end + 1;
  }
  return examples;
}

// The example files in `folder`: every ".txt" file there, in name order.
std::vector<std::string> ExampleFiles(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (entry.path().extension() == ".txt") names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The documented changes undone: a heading's id and link to itself, and the
// spans of highlighted code (inside <pre><code class="language-...">, where
// the text is escaped and holds no tag of its own).
std::string WithoutChanges(std::string html) {
  static const std::regex heading("<h([1-6]) id=\"[^\"]*\">");
  static const std::regex anchor("<a class=\"anchor\" href=\"#[^\"]*\">#</a>(</h[1-6]>)");
  html = std::regex_replace(html, heading, "<h$1>");
  html = std::regex_replace(html, anchor, "$1");
  const std::string open = "<pre><code class=\"language-", close = "</code></pre>";
  for (std::size_t at = html.find(open); at != std::string::npos; at = html.find(open, at)) {
    const std::size_t start = html.find('>', at + open.size()) + 1;
    const std::size_t end = html.find(close, start);
    std::string text;
    for (std::size_t i = start; i < end; ++i) {
      if (html[i] == '<') {
        i = html.find('>', i);
      } else {
        text += html[i];
      }
    }
    html.replace(start, end - start, text);
    at = start + text.size();
  }
  return html;
}

std::vector<Example> AllExamples() {
  std::vector<Example> examples;
  for (const std::string& file : ExampleFiles(Md().Shared)) {
    for (Example& example : ReadExamples(file, ReadBytes(Md().Shared + "/" + file))) {
      examples.push_back(std::move(example));
    }
  }
  return examples;
}

TEST(RoundTrip, EveryExampleComesBackAsTheLibrarysHtml) {
  const std::string reference = FindOnPath("cmark-gfm");
  const std::vector<Example> examples = AllExamples();
  if (examples.empty()) return SkipOrFailWithout("the example files (" + Md().Shared + ")");
  if (reference.empty()) return SkipOrFailWithout("cmark-gfm, the library's own program,");
  ASSERT_GT(examples.size(), 600u);

  TempFolder temp;
  std::string script;
  for (std::size_t i = 0; i < examples.size(); ++i) {
    const std::string n = std::to_string(i);
    WriteBytes(temp.Path + "/ex/" + n + ".md", examples[i].Markdown);
    script += "%ex/" + n + ".var\r\n~page.tpl>out/" + n + ".html\r\n";
  }
  WriteBytes(temp.Path + "/all.mak", script);
  WriteBytes(temp.Path + "/page.tpl", "^body^");
  WriteBytes(temp.Path + "/out/.keep", "");
  ASSERT_TRUE(ExitedWith(RunMdIn(temp.Path, {"--no-front-matter", "--no-highlight",
                                             "--no-heading-ids", "--no-footnotes", "ex"}),
                         0));
  ASSERT_TRUE(ExitedWith(RunCoreIn(temp.Path, {}), 0));

  int same = 0;
  for (std::size_t i = 0; i < examples.size(); ++i) {
    const std::string n = std::to_string(i);
    RunSpec launch;
    launch.Folder = temp.Path;
    launch.Args = {
        "--unsafe", "--validate-utf8", "-e", "table", "-e", "strikethrough", "-e", "autolink", "-e",
        "tasklist", "ex/" + n + ".md"};
    const RunResult want = RunProgramIn(reference, launch);
    ASSERT_TRUE(ExitedWith(want, 0));
    const std::string got = UndoEscapes(ReadBytes(temp.Path + "/out/" + n + ".html"));
    EXPECT_TRUE(SameBytes(want.Out, got)) << examples[i].Origin;
    if (want.Out == got) ++same;
  }
  std::printf("round trip: %d of %zu examples give the library's HTML\n", same, examples.size());
  EXPECT_EQ(static_cast<int>(examples.size()), same);
}

}  // namespace

}  // namespace prsloom::e2e

namespace prsloom::e2e {

namespace {

// With every change on, the library's own HTML with smart punctuation and
// footnotes, once the documented changes are undone; and the changes are
// made: the examples' headings all get ids, and some code is highlighted.
TEST(RoundTrip, WithTheChangesOnOnlyTheDocumentedOnesAreMade) {
  const std::string reference = FindOnPath("cmark-gfm");
  const std::vector<Example> examples = AllExamples();
  if (examples.empty()) return SkipOrFailWithout("the example files (" + Md().Shared + ")");
  if (reference.empty()) return SkipOrFailWithout("cmark-gfm, the library's own program,");
  TempFolder temp;
  std::string script;
  // Two examples that show highlighting, beside those of the files.
  std::vector<std::string> markdown = {"```c\nint main() { return 0; } /* \"&<> */\n```\n",
                                       "# A\n\n## A\n\n```python title\nif x:\n  pass\n```\n"};
  for (const Example& example : examples) markdown.push_back(example.Markdown);
  for (std::size_t i = 0; i < markdown.size(); ++i) {
    const std::string n = std::to_string(i);
    WriteBytes(temp.Path + "/ex/" + n + ".md", markdown[i]);
    script += "%ex/" + n + ".var\r\n~page.tpl>out/" + n + ".html\r\n";
  }
  WriteBytes(temp.Path + "/all.mak", script);
  WriteBytes(temp.Path + "/page.tpl", "^body^");
  WriteBytes(temp.Path + "/out/.keep", "");
  ASSERT_TRUE(ExitedWith(RunMdIn(temp.Path, {"--no-front-matter", "--smart", "ex"}), 0));
  ASSERT_TRUE(ExitedWith(RunCoreIn(temp.Path, {}), 0));
  int same = 0, headings = 0, spans = 0;
  for (std::size_t i = 0; i < markdown.size(); ++i) {
    const std::string n = std::to_string(i);
    RunSpec launch;
    launch.Folder = temp.Path;
    launch.Args = {"--unsafe",      "--validate-utf8",
                   "--smart",       "-e",
                   "footnotes",     "-e",
                   "table",         "-e",
                   "strikethrough", "-e",
                   "autolink",      "-e",
                   "tasklist",      "ex/" + n + ".md"};
    const RunResult want = RunProgramIn(reference, launch);
    ASSERT_TRUE(ExitedWith(want, 0));
    const std::string written = UndoEscapes(ReadBytes(temp.Path + "/out/" + n + ".html"));
    const std::string got = WithoutChanges(written);
    EXPECT_TRUE(SameBytes(want.Out, got)) << (i < 2 ? "highlighting " + n : examples[i - 2].Origin);
    if (want.Out == got) ++same;
    if (written.find("<a class=\"anchor\"") != std::string::npos) ++headings;
    if (written.find("<span class=\"hl-") != std::string::npos) ++spans;
  }
  std::printf(
      "with the changes on: %d of %zu examples give the library's HTML once they are "
      "undone; %d with heading ids, %d highlighted\n",
      same, markdown.size(), headings, spans);
  EXPECT_EQ(static_cast<int>(markdown.size()), same);
  EXPECT_GT(headings, 30);
  if (HighlightsCode()) {
    EXPECT_GE(spans, 2);
  }
}

}  // namespace

}  // namespace prsloom::e2e
