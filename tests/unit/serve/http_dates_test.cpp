/*
 * Runs ParseHttpDate over a table of texts in the three date forms of HTTP and over near misses of
 * them, and checks both the verdict and the time it gives.
 */
#include "serve/http_dates.h"

#include <gtest/gtest.h>

namespace prsloom {
namespace {

struct DateCase {
  const char* text;
  time_t when;  // -1: not a date
};

// The two-digit year 30 is read as 2030, not 1930, which makes 1893456000.
const DateCase DateCases[] = {
    {"Sun, 06 Nov 1994 08:49:37 GMT", 784111777},
    {"Sunday, 06-Nov-94 08:49:37 GMT", 784111777},
    {"Sun Nov  6 08:49:37 1994", 784111777},
    {"Sun Nov 06 08:49:37 1994", 784111777},
    {"Thursday, 01-Jan-30 00:00:00 GMT", 1893456000},
    {"Sun, 06 Nov 1994 08:49:37 UTC", -1},
    {"Sun, 06 Nov 1994 08:49:37 GMT ", -1},
    {"Sun, 06 Nob 1994 08:49:37 GMT", -1},
    {"Sun, 06 Nov 1994 25:49:37 GMT", -1},
    {"Sun, 6 Nov 1994 08:49:37 GMT", -1},
    {"yesterday", -1},
    {"", -1},
};

TEST(ParseHttpDate, TheThreeForms) {
  for (const DateCase& c : DateCases) {
    SCOPED_TRACE(c.text);
    time_t when = 0;
    EXPECT_EQ(c.when >= 0, ParseHttpDate(c.text, &when));
    // For a refused text only the verdict counts; what is left in `when` is not looked at.
    if (c.when >= 0) {
      EXPECT_EQ(c.when, when);
    }
  }
}

}  // namespace
}  // namespace prsloom
