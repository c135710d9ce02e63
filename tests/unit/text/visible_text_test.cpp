// Text made fit for messages: invisible bytes made visible, and the edit
// distance behind near spellings.
#include "text/visible_text.h"

#include <gtest/gtest.h>

#include <string>

namespace prsloom {
namespace {

using namespace std::string_literals;

struct VisibleCase {
  const char* why;
  std::string text;
  std::string want;
};

// Blanks are marked only at the ends, where they can't be seen; between letters they stay. Bytes
// that form no whole UTF-8 sequence are shown one by one: 0xC3 opens a two-byte letter, so it
// stays before 0xA9 but becomes <0xC3> at the end of the text.
const VisibleCase VisibleCases[] = {
    {"plain text stays", "title=On bees", "title=On bees"},
    {"a byte-order mark", "\xEF\xBB\xBFsitename", "<BOM>sitename"},
    {"blanks at either end, not inside", "  a b ", "<SP><SP>a b<SP>"},
    {"a tab, a CR and a NUL", "a\tb\rc\0d"s, "a<TAB>b<CR>c<NUL>d"},
    {"a Ctrl-Z and DEL", "a\x1a\x7f", "a<0x1A><0x7F>"},
    {"UTF-8 letters stay", "caf\xC3\xA9", "caf\xC3\xA9"},
    {"a UTF-16 mark is no UTF-8", "\xFF\xFEt", "<0xFF><0xFE>t"},
    {"a cut UTF-8 sequence", "a\xC3", "a<0xC3>"},
    {"a no-break space",
     "a\xC2\xA0"
     "b",
     "a<NBSP>b"},
    {"only blanks", "  ", "<SP><SP>"},
};

TEST(VisibleText, Cases) {
  for (const VisibleCase& c : VisibleCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.want, VisibleText(c.text));
  }
}

struct DistanceCase {
  const char* why;
  const char* a;
  const char* b;
  std::size_t limit;
  std::size_t want;
};

// A distance equal to the limit is given exactly, as for "" and "ab" with 2; anything larger comes
// back as limit + 1, here 3, however far apart the words are. Without the rule for swaps, "titel"
// and "title" would count 2.
const DistanceCase DistanceCases[] = {
    {"the same", "title", "title", 2, 0},
    {"letter case is no edit", "Title", "tITLE", 2, 0},
    {"one replaced", "title", "tiple", 2, 1},
    {"one inserted", "title", "titles", 2, 1},
    {"two neighbours swapped count once", "titel", "title", 2, 1},
    {"beyond the limit says limit + 1", "title", "header", 2, 3},
    {"lengths too far apart", "a", "abcdef", 2, 3},
    {"empty against short", "", "ab", 2, 2},
};

TEST(EditDistance, Cases) {
  for (const DistanceCase& c : DistanceCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.want, EditDistance(c.a, c.b, c.limit));
  }
}

TEST(VisibleTextMarked, TheMarkFollowsTheByteIntoTheShownText) {
  std::size_t markAt = 0;
  EXPECT_EQ("a<TAB>b", VisibleTextMarked("a\tb", 2, markAt));
  // The mark was on "b" at offset 2; the tab before it grew from one byte to the five of <TAB>, so
  // "b" now stands at 1 + 5 = 6.
  EXPECT_EQ(6u, markAt);
  EXPECT_EQ("<SP>x", VisibleTextMarked(" x", 9, markAt));
  EXPECT_EQ(5u, markAt);  // past the end: the result's size
}

}  // namespace
}  // namespace prsloom
