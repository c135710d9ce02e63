// Hostile Markdown, generated at run time: deep nesting of every kind, a
// 10 MB line, every byte value, broken or bare front matter, an empty file
// and bytes that are not UTF-8. Every run must end by itself within 2 s of
// CPU time and 256 MiB, and what it writes must load in prsloom.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <string>

#include "md_support.h"

namespace prsloom::e2e {

namespace {

using namespace std::string_literals;

constexpr unsigned long long MiB = 1ull << 20;

std::string Repeat(std::string_view piece, std::size_t times) {
  std::string text;
  text.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

std::string EveryByte() {
  std::string bytes;
  for (int round = 0; round < 4; ++round) {
    for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
    bytes += "\n";
  }
  return bytes;
}

std::string NestedLists(std::size_t depth) {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += std::string(2 * i, ' ') + "- x\n";
  return text;
}

// A small block of code in each language that the highlighter might know.
std::string EveryLanguage() {
  const char* const names[] = {"c",    "cpp",      "java",    "js",      "python", "ruby",
                               "sh",   "sql",      "css",     "html",    "xml",    "perl",
                               "php",  "go",       "haskell", "lua",     "tcl",    "latex",
                               "diff", "makefile", "pascal",  "fortran", "ada",    "lisp"};
  std::string text;
  for (const char* name : names) {
    text += std::string("```") + name + "\nint x = \"a\" /* b */; // c\n<a href='x'>\\</a>\n```\n";
  }
  return text;
}

struct HostileCase {
  const char* why;
  std::string markdown;
  int status;
  const char* report = "";  // for status 1: what standard error names
};

// Every printable ASCII byte, the single quote doubled as YAML's quotes need.
std::string PrintableAscii() {
  std::string text;
  for (char c = ' '; c <= '~'; ++c) text += c == '\'' ? std::string("''") : std::string(1, c);
  return text;
}

const HostileCase HostileCases[] = {
    {"empty file", "", 0},
    {"front matter only", "---\ntitle: x\n---\n", 0},
    {"front matter only, no line end", "---\ntitle: x\n---", 0},
    {"unclosed front matter", "---\ntitle: x\n\nBody text\n", 1, "p.md:1:"},
    {"every byte 0-255", EveryByte(), 0},
    // YAML is UTF-8 text: other bytes are refused, with their place.
    {"every byte in front matter", "---\ntitle: " + EveryByte().substr(11, 240) + "\n---\n", 1,
     "p.md:2:"},
    {"every printable ASCII byte in a quoted value",
     "---\ntitle: '" + PrintableAscii() + "'\n---\n", 0},
    {"not UTF-8", "\xFF\xFE\xC0\xAF caf\xE9 \xED\xA0\x80 \xF4\x90\x80\x80\n", 0},
    {"a 10 MB line of words",
     Repeat("lorem ipsum dolor sit amet ^ consectetur adipiscing elit ~ sed do ",
            10 * 1000 * 1000 / 67) +
         "\n",
     0},
    // The library takes some 150 bytes per delimiter: past the budget, a clear stop.
    {"a 10 MB line of delimiters", Repeat("ab^~ *c* ", 10 * 1000 * 1000 / 9) + "\n", 1,
     "prsloom-md: p.md: converting it takes more than 128 MiB"},
    {"10 MB of line ends", Repeat("\r", 5 * 1000 * 1000) + Repeat("\n", 5 * 1000 * 1000), 0},
    {"deep block quotes", Repeat(">", 200000) + " x\n", 0},
    {"deep brackets", Repeat("[", 200000) + "x" + Repeat("]", 200000) + "\n", 0},
    {"deep emphasis", Repeat("*", 200000) + "x" + Repeat("*", 200000) + "\n", 0},
    {"deep links", Repeat("[a](", 100000) + Repeat(")", 100000) + "\n", 0},
    {"deep inline HTML", Repeat("<a>", 200000) + "\n", 0},
    {"deep lists", NestedLists(2000), 0},
    {"a wide table",
     "|" + Repeat("a|", 1000) + "\n|" + Repeat("-|", 1000) + "\n" +
         Repeat("|" + Repeat("x|", 100) + "\n", 200),
     0},
    // Every row is padded to the header's width: 40 million cells from 440 kB.
    {"a wide table of short rows",
     "|" + Repeat("a|", 20000) + "\n|" + Repeat("-|", 20000) + "\n" + Repeat("|x|\n", 2000), 1,
     "prsloom-md: p.md: converting it takes more than 128 MiB"},
    {"many backticks", Repeat("`", 100000) + "\n" + Repeat("` ", 100000) + "\n", 0},
    {"many strikethroughs", Repeat("~~a ", 200000) + "\n", 0},
    {"many autolinks", Repeat("www.a.example ", 100000) + "\n", 0},
    {"many lone dollars", Repeat("```\n$\n```\n", 100000), 0},
    {"many equal headings", Repeat("## a\n\n## a-1\n\n", 50000), 0},
    {"a 10 MB heading", "## " + Repeat("\xE2\x80\x94 a ", 10 * 1000 * 1000 / 6) + "\n", 0},
    {"a quarter of a MB of C to highlight",
     "```c\n" + Repeat("/* \"x\\\" */ int a = 'b'; // ~^ \"\n", 7000) + "```\n", 0},
    {"a 2,000-byte line of quotes and escapes to highlight",
     "```js\n" + Repeat("\"\\'/", 500) + "\n```\n", 0},
    {"an unclosed comment across 20,000 lines", "```c\n/*\n" + Repeat("x */ y\n", 20000) + "```\n",
     0},
    {"many highlighted blocks", Repeat("```js\nvar x = 1;\n```\n", 30000), 0},
    {"a block in every language there is", EveryLanguage(), 0},
};

TEST(HostileMarkdown, EndsInTimeAndLoadsInPrsloom) {
  for (const HostileCase& c : HostileCases) {
    SCOPED_TRACE(c.why);
    TempFolder temp;
    WriteBytes(temp.Path + "/p.md", c.markdown);
    RunSpec launch;
    launch.Folder = temp.Path;
    launch.Args = {"p.md"};
    launch.Limits.push_back({RLIMIT_CPU, UnderSanitizer ? 20ull : 2ull});
    if (!UnderSanitizer) launch.Limits.push_back({RLIMIT_AS, 256 * MiB});
    launch.TimeoutSeconds = 120;  // a backstop for a busy machine: the CPU limit decides
    const RunResult result = RunProgramIn(Md().Md, launch);
    ASSERT_TRUE(ExitedWith(result, c.status)) << result.Err;
    if (c.status != 0) {
      EXPECT_TRUE(IsOneReportLine(result.Err, c.report));
      EXPECT_FALSE(Exists(temp.Path + "/p.var"));
      continue;
    }
    EXPECT_EQ("", result.Err);
    WriteBytes(temp.Path + "/all.mak", "%p.var\r\n~page.tpl>p.html\r\n");
    WriteBytes(temp.Path + "/page.tpl", "^slug^ ^summary^ ^body^");
    launch.Args = {};
    EXPECT_TRUE(ExitedWith(RunProgramIn(Md().Core, launch), 0));
  }
}

}  // namespace

}  // namespace prsloom::e2e
