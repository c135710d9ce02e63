/*
 * Checks the reading of decimal text into a long long: digits only, within range, and the target
 * left alone on refusal.
 */
#include "base/number_text.h"

#include <gtest/gtest.h>

#include <string>

namespace prsloom {
namespace {

struct DecimalCase {
  const char* why;
  std::string text;
  bool read;
  long long want;
};

// The number of digits alone does not decide: 1735689600123456789 and nineteen nines both have 19,
// but only the first fits.
const DecimalCase DecimalCases[] = {
    {"zero", "0", true, 0},
    {"leading zeros", "007", true, 7},
    {"a time in nanoseconds, 19 digits", "1735689600123456789", true, 1735689600123456789LL},
    {"the largest", "9223372036854775807", true, 9223372036854775807LL},
    {"one past the largest", "9223372036854775808", false, 0},
    {"nineteen nines", "9999999999999999999", false, 0},
    {"many digits", std::string(40, '1'), false, 0},
    {"empty", "", false, 0},
    {"a sign", "-1", false, 0},
    {"a plus", "+1", false, 0},
    {"a blank", " 1", false, 0},
    {"a letter after", "12a", false, 0},
    {"a NUL", std::string("1\0", 2), false, 0},
    {"a high byte", "1\xB9", false, 0},
};

TEST(ReadDecimal, Cases) {
  for (const DecimalCase& c : DecimalCases) {
    SCOPED_TRACE(c.why);
    // No case reads as -5, so finding it afterwards proves that a refused text wrote nothing.
    long long value = -5;
    EXPECT_EQ(c.read, ReadDecimal(c.text, &value));
    EXPECT_EQ(c.read ? c.want : -5, value);
  }
}

}  // namespace
}  // namespace prsloom
