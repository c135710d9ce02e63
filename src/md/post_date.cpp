#include "md/post_date.h"

#include <ctime>
#include <vector>

namespace prsloom {

namespace {

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// `month` must be 1 to 12, since it indexes the table; ParsePostDate checks that first.
int DaysInMonth(int year, int month) {
  static const int Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : Days[month - 1];
}

// Reads `count` digits at `at` into `value` and moves past them.
bool TakeDigits(std::string_view text, std::size_t& at, std::size_t count, int& value) {
  // `at` must not be past the end, or this unsigned subtraction would wrap.
  if (text.size() - at < count) return false;
  value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const char c = text[at + i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  at += count;
  return true;
}

bool TakeChar(std::string_view text, std::size_t& at, char c) {
  if (at >= text.size() || text[at] != c) return false;
  ++at;
  return true;
}

bool TakeTime(std::string_view text, std::size_t& at, PostDate& date) {
  if (!TakeDigits(text, at, 2, date.Hour) || !TakeChar(text, at, ':') ||
      !TakeDigits(text, at, 2, date.Minute)) {
    return false;
  }
  if (TakeChar(text, at, ':') && !TakeDigits(text, at, 2, date.Second)) return false;
  // Fractions of a second are read and dropped: feeds and pages show seconds.
  if (at < text.size() && (text[at] == '.' || text[at] == ',') && at + 1 < text.size() &&
      text[at + 1] >= '0' && text[at + 1] <= '9') {
    for (++at; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    }
  }
  return date.Hour < 24 && date.Minute < 60 && date.Second < 60;
}

// "Z", "UTC" or "GMT", or an offset: "+HH:MM", "+HHMM" or "+HH", with "-" west.
bool TakeZone(std::string_view text, std::size_t& at, PostDate& date) {
  if (TakeChar(text, at, 'Z') || TakeChar(text, at, 'z')) return true;
  for (const std::string_view name : {"UTC", "GMT"}) {
    if (text.substr(at) == name) {
      at = text.size();
      return true;
    }
  }
  const bool east = at < text.size() && text[at] == '+';
  if (!TakeChar(text, at, '+') && !TakeChar(text, at, '-')) return false;
  int hours = 0, minutes = 0;
  if (!TakeDigits(text, at, 2, hours) || hours > 23) return false;
  if (at < text.size()) {
    TakeChar(text, at, ':');
    if (!TakeDigits(text, at, 2, minutes) || minutes > 59) return false;
  }
  date.OffsetMinutes = (east ? 1 : -1) * (hours * 60 + minutes);
  return true;
}

std::string TwoDigits(int value) {
  return {static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
}

// Days since 1 March of year 0, so that the day of the week and of the year
// follow without a table of months (Howard Hinnant's days_from_civil).
long DaysFromCivil(int year, int month, int day) {
  const long y = month <= 2 ? year - 1 : year;
  // Division rounds towards zero, so a negative y is shifted first: January of year 0 has y = -1
  // and falls in era -1.
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yearOfEra = y - era * 400;
  // Months count from March as 0, which puts the leap day last in the year; April gives (153 + 2)
  // / 5 = 31, the days of March.
  const long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;  // days since 1970-01-01
}

// `format` with each %s, which strftime would count from the date read in
// the machine's zone, written as the seconds since 1970 of `date` itself.
// Flags and a width before a conversion are passed over with it.
std::string WithEpochSeconds(const std::string& format, const PostDate& date) {
  std::string out;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      out += format[i];
      continue;
    }
    std::size_t end = i + 1;
    while (end < format.size() &&
           std::string_view("_-0^#").find(format[end]) != std::string_view::npos)
      ++end;
    while (end < format.size() && format[end] >= '0' && format[end] <= '9') ++end;
    if (end < format.size() && format[end] == 's') {
      out += std::to_string(SecondsSinceEpoch(date));
    } else {
      out.append(format, i, end + 1 - i);  // the conversion for strftime, or the end
    }
    i = end;
  }
  return out;
}

}  // namespace

bool ParsePostDate(std::string_view text, PostDate& date) {
  date = PostDate{};
  std::size_t at = 0;
  if (!TakeDigits(text, at, 4, date.Year) || !TakeChar(text, at, '-') ||
      !TakeDigits(text, at, 2, date.Month) || !TakeChar(text, at, '-') ||
      !TakeDigits(text, at, 2, date.Day)) {
    return false;
  }
  if (date.Month < 1 || date.Month > 12 || date.Day < 1 ||
      date.Day > DaysInMonth(date.Year, date.Month)) {
    return false;
  }
  if (at == text.size()) return true;
  if (!TakeChar(text, at, 'T') && !TakeChar(text, at, 't') && !TakeChar(text, at, ' ')) {
    return false;
  }
  if (!TakeTime(text, at, date)) return false;
  // Jekyll writes a blank before the zone: "2025-01-29 18:15:32 +0530".
  const std::size_t beforeBlank = at;
  TakeChar(text, at, ' ');
  if (at == text.size()) return at == beforeBlank;
  if (!TakeZone(text, at, date)) return false;
  return at == text.size();
}

std::int64_t SecondsSinceEpoch(const PostDate& date) {
  const std::int64_t days = DaysFromCivil(date.Year, date.Month, date.Day);
  return days * 86400 + date.Hour * 3600 + date.Minute * 60 + date.Second -
         std::int64_t{date.OffsetMinutes} * 60;
}

std::string Rfc3339Text(const PostDate& date) {
  std::string text = std::to_string(date.Year / 1000) + std::to_string(date.Year / 100 % 10) +
                     TwoDigits(date.Year % 100) + "-" + TwoDigits(date.Month) + "-" +
                     TwoDigits(date.Day) + "T" + TwoDigits(date.Hour) + ":" +
                     TwoDigits(date.Minute) + ":" + TwoDigits(date.Second);
  if (date.OffsetMinutes == 0) return text + "Z";
  // TwoDigits takes no negative value, so the sign is written apart: -90 becomes "-01:30".
  const int offset = date.OffsetMinutes < 0 ? -date.OffsetMinutes : date.OffsetMinutes;
  return text + (date.OffsetMinutes < 0 ? "-" : "+") + TwoDigits(offset / 60) + ":" +
         TwoDigits(offset % 60);
}

std::string DisplayText(const PostDate& date, const std::string& format) {
  if (format.empty()) return {};
  const std::string written = WithEpochSeconds(format, date);
  std::tm parts{};
  parts.tm_year = date.Year - 1900;
  parts.tm_mon = date.Month - 1;
  parts.tm_mday = date.Day;
  parts.tm_hour = date.Hour;
  parts.tm_min = date.Minute;
  parts.tm_sec = date.Second;
  const long days = DaysFromCivil(date.Year, date.Month, date.Day);
  parts.tm_wday = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  parts.tm_yday = static_cast<int>(days - DaysFromCivil(date.Year, 1, 1));
  // The post's own zone for %z and %Z, never the machine's: "UTC", or the
  // offset as %z writes it, since an offset has no name.
  parts.tm_gmtoff = long{date.OffsetMinutes} * 60;
  const int offset = date.OffsetMinutes < 0 ? -date.OffsetMinutes : date.OffsetMinutes;
  const std::string zone =
      date.OffsetMinutes == 0
          ? std::string("UTC")
          : (date.OffsetMinutes < 0 ? "-" : "+") + TwoDigits(offset / 60) + TwoDigits(offset % 60);
  parts.tm_zone = zone.c_str();
  // The program never sets a locale, so strftime writes the C locale's names.
  // A result of 0 is an empty text or one that did not fit: try a larger room.
  std::vector<char> room(written.size() * 8 + 64);
  for (int tries = 0; tries < 4; ++tries, room.resize(room.size() * 8)) {
    const std::size_t size = std::strftime(room.data(), room.size(), written.c_str(), &parts);
    if (size != 0) return std::string(room.data(), size);
  }
  return {};
}

}  // namespace prsloom
