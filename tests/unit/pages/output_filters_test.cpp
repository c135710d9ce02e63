// The output filters: whitespace compression at each level, checked against
// a word-for-word version of the algorithm, and the lowering of tag names.
#include "pages/output_filters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace prsloom {
namespace {

using namespace std::string_literals;

// Works on a copy, since CompressText changes its argument in place and the callers still need the
// original.
std::string Compressed(std::string text, unsigned level) {
  CompressText(text, level);
  return text;
}

std::string Lowered(std::string text) {
  LowercaseTags(text);
  return text;
}

struct CompressCase {
  const char* why;
  std::string text;
  std::string level1, level2;
};

// In the third case level 1 drops each blank that follows a blank or a line end, giving "a \r\nb";
// level 2 also counts CR and LF as blanks, so the whole run shrinks to one. Texts with a NUL need
// the s suffix, or they would end there.
const CompressCase CompressCases[] = {
    {"empty text", "", "", ""},
    {"one blank", " ", " ", " "},
    {"a line ending in two blanks, then one indented by four", "a  \r\n    b", "a \r\nb", "a b"},
    {"the same with LF", "a  \n    b", "a \nb", "a b"},
    {"blanks at the end keep one", "text   ", "text ", "text "},
    {"blanks at the start keep one", "   text", " text", " text"},
    {"a line of only blanks becomes empty", "a\r\n   \r\nb", "a\r\n\r\nb", "a b"},
    {"a line of only blanks with LF", "a\n   \nb", "a\n\nb", "a b"},
    {"line ends themselves stay at level 1", "\r\n\r\n", "\r\n\r\n", " "},
    {"a CR LF becomes one blank", "a\r\nb", "a\r\nb", "a b"},
    {"a lone LF", "\n", "\n", " "},
    {"a bare CR drops the blanks after it", "a\r  b", "a\rb", "a b"},
    {"a blank before a line end stays", "a \nb", "a \nb", "a b"},
    {"blank line end blank", "a \n b", "a \nb", "a b"},
    {"tabs are no whitespace", "a\t\t b  \tc\n\tx", "a\t\t b \tc\n\tx", "a\t\t b \tc \tx"},
    {"blanks around a tab", " \t \t ", " \t \t ", " \t \t "},
    {"NUL, Ctrl-Z and high bytes are no whitespace", "a\0  \x1a \xa0  b"s, "a\0 \x1a \xa0 b"s,
     "a\0 \x1a \xa0 b"s},
    {"a long run", "x" + std::string(1000, ' ') + "y", "x y", "x y"},
    {"mixed run of every kind", "p \r\n \n\r  q", "p \r\n\n\rq", "p q"},
};

TEST(CompressText, Levels) {
  for (const CompressCase& c : CompressCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.text, Compressed(c.text, 0));
    EXPECT_EQ(c.level1, Compressed(c.text, 1));
    EXPECT_EQ(c.level2, Compressed(c.text, 2));
  }
}

// The compression exactly as it is described: one blank deleted at a time.
std::string CompressLiterally(std::string text, unsigned level) {
  // Done before any deletion, so that line ends join the runs: "a\r\nb" becomes "a  b" and then "a
  // b".
  if (level == 2) {
    for (char& c : text) {
      if (c == '\r' || c == '\n') c = ' ';
    }
  }
  if (level == 1 || level == 2) {
    std::size_t i = 1;  // 1-based
    while (i < text.size()) {
      const char here = text[i - 1];
      const bool space = here == ' ' || here == '\r' || here == '\n';
      // Only a blank is deleted, not a line end, so "\n\n" stays whole at level 1.
      if (space && text[i] == ' ') {
        // i stays where it is, so the next blank of the run is met against the same character.
        // Each erase shifts the rest of the text, a cost that only short texts keep small.
        text.erase(i, 1);  // the character at i + 1
      } else {
        ++i;
      }
    }
  }
  return text;
}

// `count` texts of 0 to 24 bytes drawn from `alphabet`, the same for the same `seed`.
std::vector<std::string> RandomTexts(const std::string& alphabet, unsigned seed, int count) {
  // The standard fixes this generator's sequence but not how the distributions use it, so another
  // standard library may draw other texts from the same seed.
  std::mt19937 random(seed);
  // Both bounds are included, hence the - 1; an empty alphabet would wrap it to the largest
  // size_t.
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<std::size_t> length(0, 24);
  std::vector<std::string> texts;
  for (int round = 0; round < count; ++round) {
    std::string text(length(random), ' ');
    for (char& c : text) c = alphabet[pick(random)];
    texts.push_back(text);
  }
  return texts;
}

TEST(CompressText, AgreesWithTheLiteralAlgorithmOnRandomTexts) {
  for (const std::string& text : RandomTexts(" \r\nab<>/A!1", 20261222, 20000)) {
    for (unsigned level = 0; level <= 2; ++level) {
      ASSERT_EQ(CompressLiterally(text, level), Compressed(text, level))
          << "level " << level << " on \"" << text << "\"";
    }
  }
}

struct LowerCase {
  const char* why;
  std::string text, want;
};

// A run opens at < and goes on through letters and slashes; any other byte ends it. A < that ends
// a run does not open one: in <<<B> the second closes what the first opened and the third opens
// anew, so B is lowered. Literals such as "<\xc4" "B>" are split because B is a hex digit and
// would join the escape.
const LowerCase LowerCases[] = {
    {"only the tag name of a tag with attributes", "<P CLASS=\"X\" ID=Y>Text</P>",
     "<p CLASS=\"X\" ID=Y>Text</p>"},
    {"a closing tag", "</DIV>", "</div>"},
    {"a digit stops the name", "<H1>Big</H1>", "<h1>Big</h1>"},
    {"only the letters before the digit", "<TD2X>", "<td2X>"},
    {"a digit after < changes nothing", "<1B>", "<1B>"},
    {"! after < changes nothing", "<!DOCTYPE HTML>", "<!DOCTYPE HTML>"},
    {"? after < changes nothing", "<?XML VERSION?>", "<?XML VERSION?>"},
    {"<<B>: the second < ends the run and opens none", "<<B>", "<<B>"},
    {"a third < opens a run again", "<<<B>", "<<<b>"},
    {"a < inside a name ends it", "<Ab<Cd>", "<ab<Cd>"},
    {"slashes inside the run", "<A/B/C D/E>", "<a/b/c D/E>"},
    {"a self-closing tag", "<BR/>", "<br/>"},
    {"text outside tags stays", "ABC > DEF", "ABC > DEF"},
    {"every < counts, in attribute values too", "<A HREF=\"<B>\">", "<a HREF=\"<b>\">"},
    {"and in comments", "<!-- <B>X</B> -->", "<!-- <b>X</b> -->"},
    {"a blank after <", "< B>", "< B>"},
    {"a line end stops the run", "<B\r\nC>", "<b\r\nC>"},
    {"a < at the end", "ABC<", "ABC<"},
    {"high bytes are no letters",
     "<\xc4"
     "B>",
     "<\xc4"
     "B>"},
    {"a high byte ends the run",
     "<A\xc4"
     "B>",
     "<a\xc4"
     "B>"},
    {"bytes next to the letters are no letters", "<@A>", "<@A>"},
    {"[ is no letter", "<A[B>", "<a[B>"},
    {"lower case and slash stay", "<a/b>", "<a/b>"},
    {"a NUL ends the run", "<A\0B>"s, "<a\0B>"s},
    {"empty text", "", ""},
};

TEST(LowercaseTags, Cases) {
  for (const LowerCase& c : LowerCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.want, Lowered(c.text));
  }
}

// The filters of a page in one pass give what the literal compression and
// then the lowering of tag names give, at every level, with and without it.
TEST(ApplyOutputFilters, AgreesWithTheFiltersOneAfterTheOther) {
  std::vector<std::string> texts;
  for (const LowerCase& c : LowerCases) texts.push_back(c.text);
  // The < stands twice in the alphabet, 2 of 13 bytes, which makes tags and doubled < more
  // frequent.
  for (std::string& text : RandomTexts(" \r\n<</ABzab1!", 20261223, 20000)) texts.push_back(text);
  for (const std::string& text : texts) {
    for (unsigned level = 0; level <= 2; ++level) {
      for (const bool lowerTags : {false, true}) {
        // Compression has its own reference here, but Lowered calls LowercaseTags itself, so the
        // tag part rests on the table above.
        const std::string literal = CompressLiterally(text, level);
        std::string filtered = text;
        ApplyOutputFilters(filtered, level, lowerTags);
        ASSERT_EQ(lowerTags ? Lowered(literal) : literal, filtered)
            << "level " << level << (lowerTags ? " and /l" : "") << " on \"" << text << "\"";
      }
    }
  }
}

// Filtered piece by piece, split anywhere, a text comes out as when it is
// filtered whole: the state between pieces carries a run of blanks and a
// tag name across the split.
TEST(FilterPiece, PiecesGiveWhatTheWholeGives) {
  // Each text is costly here: one of 24 bytes has 25 splits, each run at 6 settings and in two
  // ways.
  for (const std::string& text : RandomTexts(" \r\n<</ABzab1!", 20261224, 3000)) {
    for (unsigned level = 0; level <= 2; ++level) {
      for (const bool lowerTags : {false, true}) {
        std::string whole = text;
        ApplyOutputFilters(whole, level, lowerTags);
        // Both ends are included, so an empty first or second piece is tried too.
        for (std::size_t split = 0; split <= text.size(); ++split) {
          std::string pieces = text;
          // One state serves both pieces: with "<" and then "B>" the second call must know that a
          // run is open to lower the B.
          PageFilterState state{level, lowerTags};
          // Filters in place and returns how many bytes it kept at the front of the piece.
          const std::size_t first = FilterPiece(state, pieces.data(), split);
          // Closes the gap behind the filtered first piece. The ranges can overlap, which memcpy
          // does not allow: "  ab" split at 2 keeps 1 byte at level 1, and bytes 2 and 3 move to 1
          // and 2.
          std::memmove(pieces.data() + first, pieces.data() + split, text.size() - split);
          const std::size_t second = FilterPiece(state, pieces.data() + first, text.size() - split);
          // Cuts off the stale bytes behind the result.
          pieces.resize(first + second);
          ASSERT_EQ(whole, pieces) << "level " << level << (lowerTags ? " and /l" : "")
                                   << " split at " << split << " of \"" << text << "\"";
          // The same pieces appended to a page as it is made, copied from the text.
          std::string page;
          // Starts from a fresh state, as the one above has already taken in both pieces.
          PageFilter filter{PageFilterState{level, lowerTags}};
          AppendFiltered(filter, page, text.data(), split);
          AppendFiltered(filter, page, text.data() + split, text.size() - split);
          ASSERT_EQ(whole, page) << "appended, level " << level << (lowerTags ? " and /l" : "")
                                 << " split at " << split << " of \"" << text << "\"";
        }
      }
    }
  }
}

}  // namespace
}  // namespace prsloom
