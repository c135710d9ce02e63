/*
 * Checks how a Range header is turned into byte ranges of a body of known size. ParseRanges gives
 * one of three answers: Partial with sorted and merged ranges, Whole when the header is malformed,
 * in another unit or asks for too much, and Unsatisfiable when it is well formed but no range
 * touches the body. The ends are inclusive, so "bytes=-5" on 100 bytes is 95-99.
 */
#include "serve/byte_ranges.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace prsloom {
namespace {

struct RangeCase {
  const char* why;
  const char* header;
  RangeAnswer answer;
  std::vector<std::pair<uint64_t, uint64_t>> ranges;
};

// On a body of 100 bytes.
const RangeCase RangeCases[] = {
    {"one", "bytes=0-9", RangeAnswer::Partial, {{0, 9}}},
    {"open", "bytes=90-", RangeAnswer::Partial, {{90, 99}}},
    {"a suffix", "bytes=-5", RangeAnswer::Partial, {{95, 99}}},
    {"a suffix longer than the body", "bytes=-500", RangeAnswer::Partial, {{0, 99}}},
    {"clipped at the end", "bytes=10-99999999999999999999", RangeAnswer::Partial, {{10, 99}}},
    {"the unit in any case, blanks", "Bytes= 0-1 , 5-6", RangeAnswer::Partial, {{0, 1}, {5, 6}}},
    {"sorted and merged", "bytes=50-60,0-4,55-70,5-9", RangeAnswer::Partial, {{0, 9}, {50, 70}}},
    {"empty elements", "bytes=,0-1,,", RangeAnswer::Partial, {{0, 1}}},
    {"one past the end is dropped", "bytes=0-1,200-", RangeAnswer::Partial, {{0, 1}}},
    {"the whole twice", "bytes=0-,0-", RangeAnswer::Whole, {}},
    {"more than the body", "bytes=0-60,40-99", RangeAnswer::Whole, {}},
    {"another unit", "items=0-5", RangeAnswer::Whole, {}},
    {"no unit", "0-5", RangeAnswer::Whole, {}},
    {"backwards", "bytes=5-2", RangeAnswer::Whole, {}},
    {"not a number", "bytes=a-5", RangeAnswer::Whole, {}},
    {"a blank inside", "bytes=0 -5", RangeAnswer::Whole, {}},
    {"nothing", "bytes=", RangeAnswer::Whole, {}},
    {"a zero suffix", "bytes=-0", RangeAnswer::Unsatisfiable, {}},
    {"past the end", "bytes=100-", RangeAnswer::Unsatisfiable, {}},
    {"a huge start", "bytes=99999999999999999999999-", RangeAnswer::Unsatisfiable, {}},
};

TEST(ParseRanges, Cases) {
  for (const RangeCase& c : RangeCases) {
    SCOPED_TRACE(c.why);
    std::vector<ByteRange> ranges;
    EXPECT_EQ(c.answer, ParseRanges(c.header, 100, &ranges));
    std::vector<std::pair<uint64_t, uint64_t>> got;
    for (const ByteRange& range : ranges) got.emplace_back(range.First, range.Last);
    // The contents of `ranges` are compared for Partial alone; for the other answers nothing is
    // required of them.
    if (c.answer == RangeAnswer::Partial) {
      EXPECT_EQ(c.ranges, got);
    }
  }
}

TEST(ParseRanges, TooManyAreIgnoredAndLargeBodiesCount) {
  std::string many = "bytes=0-0";
  // Adds 2-2, 4-4 and so on to 0-0, which makes MaxRanges + 1 ranges. The gaps of one byte keep
  // them from merging into fewer.
  for (size_t i = 1; i <= MaxRanges; ++i)
    many += "," + std::to_string(i * 2) + "-" + std::to_string(i * 2);
  std::vector<ByteRange> ranges;
  EXPECT_EQ(RangeAnswer::Whole, ParseRanges(many, 1000, &ranges));
  // Dropping the last element leaves exactly MaxRanges, the largest count still accepted.
  many.resize(many.rfind(','));
  EXPECT_EQ(RangeAnswer::Partial, ParseRanges(many, 1000, &ranges));
  EXPECT_EQ(MaxRanges, ranges.size());
  const uint64_t huge = uint64_t{1} << 40;
  EXPECT_EQ(RangeAnswer::Partial, ParseRanges("bytes=-1", huge, &ranges));
  // 2^40 does not fit in 32 bits, so a narrower position would show here. Finding the new range at
  // index 0 also shows that the earlier call's ranges were replaced, not added to.
  EXPECT_EQ(huge - 1, ranges[0].First);
}

}  // namespace
}  // namespace prsloom
