/*
 * Checks the three steps from heading text to table of contents: SlugOf turns a text into an id,
 * UniqueId numbers ids that repeat, and TocHtml nests the entries of a range of levels into lists.
 * The first two decide what links into a page look like, so a changed expectation here means
 * changed addresses.
 */
#include "md/headings.h"

#include <gtest/gtest.h>

#include <string>

namespace prsloom {

namespace {

struct SlugCase {
  const char* why;
  std::string text, slug;
};

// Dropping a sign leaves the blanks around it: "& d" after "c) " gives two hyphens, as in
// "why-a_b-c--d". Only ASCII letters are lowered, so a capital beyond ASCII stays as it is.
const SlugCase SlugCases[] = {
    {"lowered, blanks to hyphens", "Hello World", "hello-world"},
    {"punctuation dropped, hyphens and underscores kept", "Why? (a_b-c) & d!", "why-a_b-c--d"},
    {"each blank counts", "a  b", "a--b"},
    {"curly quotes and dashes dropped", "It\xE2\x80\x99s \xE2\x80\x94 done", "its--done"},
    {"letters beyond ASCII kept", "Caf\xC3\xA9 \xC3\x9C", "caf\xC3\xA9-\xC3\x9C"},
    {"Latin-1 signs dropped, its letters kept", "\xC2\xA9 \xC2\xAA\xC3\x97", "-\xC2\xAA"},
    {"nothing left", "?!", ""},
    {"an emoji dropped, its blank kept", "\xF0\x9F\x8E\x89 Party", "-party"},
    {"emoji within words", "Bees\xF0\x9F\x90\x9D and \xE2\x9C\xA8sparkles\xE2\x9C\xA8",
     "bees-and-sparkles"},
    {"a family joined by ZWJ, with a skin tone",
     "a \xF0\x9F\x91\xA9\xF0\x9F\x8F\xBD\xE2\x80\x8D\xF0\x9F\x92\xBB b", "a--b"},
    {"a heart with its variation selector", "I \xE2\x9D\xA4\xEF\xB8\x8F C++", "i--c"},
    {"a flag and a keycap", "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7 1\xEF\xB8\x8F\xE2\x83\xA3",
     "-1"},
    {"a star and an arrow", "\xE2\xAD\x90 Top \xE2\x86\x92 next", "-top--next"},
    {"CJK letters kept", "\xE6\x97\xA5\xE6\x9C\xAC", "\xE6\x97\xA5\xE6\x9C\xAC"},
    {"broken UTF-8 kept as bytes", "a\xF0\x9F", "a\xF0\x9F"},
};

TEST(SlugOf, Cases) {
  for (const SlugCase& c : SlugCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.slug, SlugOf(c.text));
  }
}

TEST(UniqueId, RepeatsAreNumberedPastIdsTakenAlready) {
  TakenIds taken;
  std::string ids;
  // The third slug, "a-1", was already given to the second "a", so it becomes "a-1-1"; the fourth
  // then skips "a-1" and takes "a-2".
  for (const char* slug : {"a", "a", "a-1", "a", "b", "a-2"}) ids += UniqueId(slug, taken) + " ";
  EXPECT_EQ("a a-1 a-1-1 a-2 b a-2-1 ", ids);
}

struct TocCase {
  const char* why;
  std::vector<TocEntry> entries;
  int lowest, highest;
  std::string html;
};

// Entries outside lowest to highest are left out before anything is counted: in the first case
// level 1 drops out, one entry remains and no list is written. In the last, level 4 goes, and the
// level 3 start shares one list with the level 2 entry after it.
const TocCase TocCases[] = {
    {"fewer than two in range", {{1, "t", "T"}, {2, "a", "A"}}, 2, 3, ""},
    {"nested, then back out",
     {{2, "a", "A"}, {3, "b", "B"}, {2, "c", "C <&>"}},
     2,
     3,
     "<ul>\n<li><a href=\"#a\">A</a>\n<ul>\n<li><a href=\"#b\">B</a></li>\n</ul>\n</li>\n"
     "<li><a href=\"#c\">C &lt;&amp;&gt;</a></li>\n</ul>\n"},
    {"a deeper start closes to the first level",
     {{3, "a", "A"}, {2, "b", "B"}, {4, "c", "C"}},
     2,
     3,
     "<ul>\n<li><a href=\"#a\">A</a></li>\n<li><a href=\"#b\">B</a></li>\n</ul>\n"},
};

TEST(TocHtml, Cases) {
  for (const TocCase& c : TocCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.html, TocHtml(c.entries, c.lowest, c.highest));
  }
}

}  // namespace

}  // namespace prsloom
