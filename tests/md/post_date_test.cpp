#include "md/post_date.h"

#include <gtest/gtest.h>

#include <string>

namespace prsloom {

namespace {

struct DateCase {
  const char* why;
  const char* text;
  const char* rfc3339;  // nullptr: not a date
};

const DateCase DateCases[] = {
    {"a day", "2025-01-29", "2025-01-29T00:00:00Z"},
    {"RFC 3339 with an offset", "2025-01-29T18:15:32+05:30", "2025-01-29T18:15:32+05:30"},
    {"minutes only", "2025-01-29T18:15Z", "2025-01-29T18:15:00Z"},
    {"Jekyll: a blank, and an offset without a colon", "2025-01-29 18:15:32 +0530",
     "2025-01-29T18:15:32+05:30"},
    {"a west offset without a colon", "2025-01-29 18:15:32 -0800", "2025-01-29T18:15:32-08:00"},
    {"hours only", "2025-01-29 18:15:32 +05", "2025-01-29T18:15:32+05:00"},
    {"fractions of a second are dropped", "2025-01-29T18:15:32.123456Z", "2025-01-29T18:15:32Z"},
    {"fractions before a Jekyll zone", "2025-01-29 18:15:32.5 +0100", "2025-01-29T18:15:32+01:00"},
    {"TOML's local date-time", "1979-05-27T07:32:00.999999", "1979-05-27T07:32:00Z"},
    {"a lower-case t and z", "1979-05-27t07:32:00z", "1979-05-27T07:32:00Z"},
    {"UTC by name", "2025-01-29 18:15:32 UTC", "2025-01-29T18:15:32Z"},
    {"a leap day", "2024-02-29", "2024-02-29T00:00:00Z"},
    {"no leap day", "2023-02-29", nullptr},
    {"a day-first date", "29/01/2025", nullptr},
    {"words", "5 May 2024", nullptr},
    {"a zone with no time", "2025-01-29 +0100", nullptr},
    {"two blanks", "2025-01-29 18:15:32  +0530", nullptr},
    {"an hour past the day", "2025-01-29T24:00", nullptr},
    {"an offset past a day", "2025-01-29T10:00+24:00", nullptr},
    {"a dot and no digit", "2025-01-29T10:00:00.Z", nullptr},
    {"text after it", "2025-01-29T10:00:00Z x", nullptr},
};

TEST(ParsePostDate, EveryForm) {
  for (const DateCase& c : DateCases) {
    SCOPED_TRACE(c.why);
    PostDate date;
    const bool parsed = ParsePostDate(c.text, date);
    ASSERT_EQ(c.rfc3339 != nullptr, parsed) << c.text;
    if (parsed) {
      EXPECT_EQ(c.rfc3339, Rfc3339Text(date));
    }
  }
}

TEST(SecondsSinceEpoch, CountsTheOffset) {
  PostDate date;
  ASSERT_TRUE(ParsePostDate("1970-01-02T01:00:00+01:00", date));
  EXPECT_EQ(86400, SecondsSinceEpoch(date));
  ASSERT_TRUE(ParsePostDate("1969-12-31T23:59:59Z", date));
  EXPECT_EQ(-1, SecondsSinceEpoch(date));
}

}  // namespace

}  // namespace prsloom
