// The date of a post, read from its ISO 8601 "date" value and written for a
// feed (RFC 3339) and for people (strftime in the C locale).
#ifndef PRSLOOM_MD_POST_DATE_H_
#define PRSLOOM_MD_POST_DATE_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace prsloom {

struct PostDate {
  int Year = 0, Month = 0, Day = 0;
  int Hour = 0, Minute = 0, Second = 0;
  int OffsetMinutes = 0;  // east of UTC
};

// Reads "YYYY-MM-DD", optionally followed by "T" or a blank and "HH:MM" or
// "HH:MM:SS" with any fraction of a second (dropped), then optionally, after
// one blank or none, "Z", "UTC", "GMT" or an offset "+HH:MM", "+HHMM" or
// "+HH" ("-" for west): RFC 3339, TOML's dates and Jekyll's
// "2025-01-29 18:15:32 +0530". A missing time is midnight, a missing zone
// UTC. False for anything else or a day that does not exist.
bool ParsePostDate(std::string_view text, PostDate& date);

// The moment of `date` in seconds since 1970-01-01 UTC.
std::int64_t SecondsSinceEpoch(const PostDate& date);

// "YYYY-MM-DDTHH:MM:SSZ", or with "+HH:MM" for another zone.
std::string Rfc3339Text(const PostDate& date);

// `date` formatted by strftime with `format`, in the C locale and in the
// date's own zone: %z is its offset, %Z "UTC" or that offset ("+0530"), %s
// its seconds since 1970.
std::string DisplayText(const PostDate& date, const std::string& format);

}  // namespace prsloom

#endif  // PRSLOOM_MD_POST_DATE_H_
