/*
 * Checks the way from a written date to what is shown of it: ParsePostDate fills a PostDate, and
 * Rfc3339Text, SecondsSinceEpoch and DisplayText are then tried on dates that parsed. Tables hold
 * the cases for parsing and display, while the counts of seconds stand in a test of their own. The
 * display test changes the TZ variable, which the whole process shares, and sets it back after its
 * cases.
 */
#include "md/post_date.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <string>

namespace prsloom {

namespace {

struct DateCase {
  const char* why;
  const char* text;
  const char* rfc3339;  // nullptr: not a date
};

// An offset is kept as written, with the time not moved to UTC, and a time without a zone gets Z.
// Parts left out become zeros: "+05" comes back as "+05:00", and a bare day as its midnight.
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
    {"a century is no leap year", "1900-02-29", nullptr},
    {"but every fourth century is", "2000-02-29", "2000-02-29T00:00:00Z"},
    {"the first year", "0000-02-29T00:00:00-23:59", "0000-02-29T00:00:00-23:59"},
    {"the last year", "9999-12-31T23:59:59+23:59", "9999-12-31T23:59:59+23:59"},
    {"the 31st of a month of 30 days", "2025-04-31", nullptr},
    {"month 13", "2025-13-01", nullptr},
    {"day 0", "2025-01-00", nullptr},
    {"a leap second", "2016-12-31T23:59:60Z", nullptr},
    {"an offset of 60 minutes", "2025-01-29T10:00+01:60", nullptr},
    {"a short year", "225-01-29", nullptr},
    {"a sign before the year", "+2025-01-29", nullptr},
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
    // Ends the test on a mismatch, so that a parsed date below is sure to have a text to compare
    // with: a null pointer must not reach the comparison with a string.
    ASSERT_EQ(c.rfc3339 != nullptr, parsed) << c.text;
    if (parsed) {
      EXPECT_EQ(c.rfc3339, Rfc3339Text(date));
    }
  }
}

TEST(SecondsSinceEpoch, CountsTheOffset) {
  PostDate date;
  ASSERT_TRUE(ParsePostDate("1970-01-02T01:00:00+01:00", date));
  // 01:00 at one hour east is midnight UTC, one whole day after the epoch. With the offset ignored
  // the count would be 90000.
  EXPECT_EQ(86400, SecondsSinceEpoch(date));
  ASSERT_TRUE(ParsePostDate("1969-12-31T23:59:59Z", date));
  EXPECT_EQ(-1, SecondsSinceEpoch(date));
  // Across the leap day of a fourth century, and at both ends of the years.
  ASSERT_TRUE(ParsePostDate("2000-03-01", date));
  // 11017 days of 86400 seconds: 10957 up to the start of 2000, then 31 for January and 29 for
  // February. Without the leap day it would be 86400 less.
  EXPECT_EQ(951868800, SecondsSinceEpoch(date));
  ASSERT_TRUE(ParsePostDate("0000-01-01", date));
  EXPECT_EQ(-62167219200, SecondsSinceEpoch(date));
  ASSERT_TRUE(ParsePostDate("9999-12-31T23:59:59Z", date));
  EXPECT_EQ(253402300799, SecondsSinceEpoch(date));
}

struct DisplayCase {
  const char* why;
  const char* date;
  const char* format;
  const char* want;
};

// A %s counts from the true instant, not from the clock time shown: 18:15:32 at +0530 is 12:45:32
// UTC, so the expected count is 19800 below that of 18:15:32Z, 1738154732 against 1738174532.
const DisplayCase DisplayCases[] = {
    {"the default form", "2025-01-09", "%-d %B %Y", "9 January 2025"},
    {"the day of the week and of the year in a leap year", "2024-12-31", "%a %A %j",
     "Tue Tuesday 366"},
    {"before 1970", "1969-12-31", "%a %j", "Wed 365"},
    {"the first day of the years counted", "0001-01-01", "%a %Y", "Mon 1"},
    {"the post's own time and zone", "2025-01-29 18:15:32 +0530", "%H:%M %z %Z",
     "18:15 +0530 +0530"},
    {"a zone west", "2025-01-29T18:15-08:00", "%z %Z", "-0800 -0800"},
    {"UTC", "2025-01-29T18:15Z", "%H:%M %z %Z", "18:15 +0000 UTC"},
    {"seconds since 1970", "2025-01-29T18:15:32Z", "%s", "1738174532"},
    {"seconds since 1970 of a date in a zone", "2025-01-29 18:15:32 +0530", "[%-s]",
     "[1738154732]"},
    {"a percent sign before an s", "2025-01-29", "%%s %", "%s %"},
    {"no conversion", "2025-01-29", "posted", "posted"},
    {"an empty format", "2025-01-29", "", ""},
    {"a text longer than the room first given", "2025-01-29", "%c%c%c%c",
     "Wed Jan 29 00:00:00 2025Wed Jan 29 00:00:00 2025Wed Jan 29 00:00:00 2025Wed Jan 29 00:00:00 "
     "2025"},
};

// The machine's own zone must not show, in %z, %Z or %s: the same post gives
// the same page wherever the site is built.
TEST(DisplayText, CasesWhateverTheMachinesZone) {
  const char* saved = std::getenv("TZ");
  // Copied before setenv, which may overwrite or move the text that getenv's pointer leads to.
  // From there on, saved is only compared with null.
  const std::string before = saved != nullptr ? saved : "";
  ::setenv("TZ", "XYZ5", 1);  // five hours west, named XYZ
  ::tzset();
  for (const DisplayCase& c : DisplayCases) {
    SCOPED_TRACE(c.why);
    PostDate date;
    ASSERT_TRUE(ParsePostDate(c.date, date));
    EXPECT_EQ(c.want, DisplayText(date, c.format));
  }
  // The C library treats an unset TZ differently from an empty one, so a variable that was not
  // there before is removed again and not set to an empty text.
  if (saved != nullptr) {
    ::setenv("TZ", before.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

}  // namespace

}  // namespace prsloom
