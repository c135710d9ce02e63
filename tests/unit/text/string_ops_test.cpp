// The 1-based helpers every directive is built on, and the ASCII case rule.
#include "text/string_ops.h"

#include <gtest/gtest.h>

#include <string>

namespace prsloom {
namespace {

using namespace std::string_literals;  // "a\0b"s keeps the NUL

// The expected position counts from 1, which leaves 0 free to mean that the needle is missing.
struct PositionCase {
  const char* why;
  std::string text, needle;
  long want;
};

// In "a:b:=" the colon at 2 is followed by "b", so the search must go on to the full match at 4.
const PositionCase PositionCases[] = {
    {"first character", "=ab", "=", 1},
    {"last character", "ab=", "=", 3},
    {"first of several", "a=b=c", "=", 2},
    {"missing", "abc", "=", 0},
    {"empty text", "", "=", 0},
    {"two-byte needle", "a=b:=c", ":=", 4},
    {"two-byte needle whose first byte comes earlier alone", "a:b:=", ":=", 4},
    {"needle longer than the text", ":", ":=", 0},
    {"NUL before the needle counts", "a\0b="s, "=", 4},
    {"high bytes are ordinary", "\xff\xfe>", ">", 3},
};

TEST(Position, Cases) {
  for (const PositionCase& c : PositionCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.want, Position(c.text, c.needle));
  }
}

// Start and count are signed so that the cases can go below the text's first position and below a
// count of zero.
struct TakeCase {
  const char* why;
  std::string text;
  long start, count;
  std::string want;
};

// A start below 1 is moved to 1 without shortening the count: -4 with 2 gives "ab", not an empty
// text. The huge count guards the clipping at the end, as 2 + 0x7fffffff overflows where long has
// 32 bits.
const TakeCase TakeCases[] = {
    {"inside", "abcdef", 2, 3, "bcd"},
    {"whole", "abcdef", 1, 6, "abcdef"},
    {"clipped at the end", "abcdef", 5, 10, "ef"},
    {"last character", "abcdef", 6, 1, "f"},
    {"start below 1 counts as 1", "abcdef", -4, 2, "ab"},
    {"start 0 counts as 1", "abcdef", 0, 3, "abc"},
    {"zero count", "abcdef", 2, 0, ""},
    {"negative count", "abcdef", 2, -1, ""},
    {"start just past the end", "abc", 4, 1, ""},
    {"start far past the end", "abc", 1000, 1000, ""},
    {"empty text", "", 1, 5, ""},
    {"huge count", "abc", 2, 0x7fffffffL, "bc"},
    {"NUL is an ordinary byte", "a\0b"s, 2, 2, "\0b"s},
    {"CR LF are ordinary bytes", "a\r\nb", 2, 2, "\r\n"},
};

TEST(TakeText, Cases) {
  for (const TakeCase& c : TakeCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.want, TakeText(c.text, c.start, c.count));
  }
}

// A directive takes the rest of its line as at most MaxFieldLen characters.
TEST(TakeText, RestOfLineStopsAtMaxFieldLen) {
  // The text starts at position 2, behind the "#", and 1000 of the 1500 characters remain. The
  // 1000 is spelled out below, so a change to MaxFieldLen fails here.
  const std::string line = "#" + std::string(1500, 'x');
  EXPECT_EQ(std::string(1000, 'x'), TakeText(line, 2, MaxFieldLen));
}

struct CaseCase {
  const char* why;
  std::string a, b;
  bool equal;
};

// "@" and "`", "[" and "{", and \xc4 and \xe4 all differ by 32, just as "A" and "a" do. Folding by
// that bit alone, without a check for the letter range, would wrongly make them equal.
const CaseCase CaseCases[] = {
    {"same spelling", "Title", "Title", true},
    {"letters of either case", "Title", "tITLE", true},
    {"both empty", "", "", true},
    {"different length, same prefix", "ab", "abc", false},
    {"empty against non-empty", "", "a", false},
    {"digits and signs are not folded", "a1-", "A1_", false},
    {"bytes next to the letter ranges stay apart", "@[`{", "`{@[", false},
    {"high bytes are not folded (\xe4 against \xc4)", "\xe4", "\xc4", false},
    {"high bytes equal to themselves", "\xe4x", "\xe4X", true},
    {"NUL is a byte like others", "a\0b"s, "A\0B"s, true},
    {"NUL against a shorter name", "a\0"s, "a", false},
};

TEST(EqualIgnoringAsciiCase, Cases) {
  for (const CaseCase& c : CaseCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.equal, EqualIgnoringAsciiCase(c.a, c.b));
    // The swapped call shows that the order of the arguments does not matter, notably when one is
    // a prefix of the other.
    EXPECT_EQ(c.equal, EqualIgnoringAsciiCase(c.b, c.a));
  }
}

TEST(AsciiUpper, OnlyTheLowerCaseLettersChange) {
  // The counter is an int because an unsigned char would wrap from 255 to 0 and never end the
  // loop.
  for (int c = 0; c < 256; ++c) {
    const auto byte = static_cast<unsigned char>(c);
    const unsigned char want = (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : byte;
    EXPECT_EQ(want, AsciiUpper(byte)) << "byte " << c;
  }
}

TEST(DecimalText, Numbers) {
  EXPECT_EQ("0", DecimalText(0));
  EXPECT_EQ("65536", DecimalText(65536));
  // The largest 64-bit unsigned value, 2^64 - 1, which a signed conversion would get wrong.
  EXPECT_EQ("18446744073709551615", DecimalText(18446744073709551615ull));
}

TEST(Printable, ShowsNulBytes) {
  // The NUL becomes two characters, a backslash and a 0, so four bytes turn into five. The high
  // byte passes through unchanged.
  EXPECT_EQ("a\\0b\xff", Printable("a\0b\xff"s));
  EXPECT_EQ("", Printable(""));
}

}  // namespace
}  // namespace prsloom
