/*
 * Writes a time as an HTTP date in GMT and reads one back in any of three forms. The Take
 * functions each cut a matching piece off the front of the view, so conditions joined by &&
 * consume a date from left to right. ParseHttpDate picks the form by the punctuation it meets, and
 * checks the ranges of the fields only once all of them are read.
 */
#include "serve/http_dates.h"

namespace prsloom {
namespace {

// The pieces of a date, taken from the front of `*text`.
bool TakeLiteral(std::string_view* text, std::string_view literal) {
  // A mismatch leaves `*text` as it was, which lets ParseHttpDate try one form and go on to
  // another from the same place.
  if (text->substr(0, literal.size()) != literal) return false;
  text->remove_prefix(literal.size());
  return true;
}

bool TakeDigits(std::string_view* text, size_t count, int* value) {
  if (text->size() < count) return false;
  *value = 0;
  for (size_t i = 0; i < count; ++i) {
    char c = (*text)[i];
    if (c == ' ' && i == 0 && count == 2) continue;  // the C form's " 6"
    if (c < '0' || c > '9') return false;
    *value = *value * 10 + (c - '0');
  }
  text->remove_prefix(count);
  return true;
}

bool TakeMonth(std::string_view* text, int* month) {
  constexpr std::string_view Months = "JanFebMarAprMayJunJulAugSepOctNovDec";
  if (text->size() < 3) return false;
  size_t at = Months.find(text->substr(0, 3));
  // Only multiples of 3 are the start of a name: "anF" is found at 1 and refused, while "Mar" at 6
  // gives month 2, counted from 0 as tm_mon is.
  if (at == std::string_view::npos || at % 3 != 0) return false;
  *month = static_cast<int>(at / 3);
  text->remove_prefix(3);
  return true;
}

bool TakeClock(std::string_view* text, tm* parts) {
  return TakeDigits(text, 2, &parts->tm_hour) && TakeLiteral(text, ":") &&
         TakeDigits(text, 2, &parts->tm_min) && TakeLiteral(text, ":") &&
         TakeDigits(text, 2, &parts->tm_sec);
}

bool TakeDayName(std::string_view* text) {
  size_t letters = 0;
  auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  while (letters < text->size() && isLetter((*text)[letters])) ++letters;
  // The bounds fit "Sun" up to "Wednesday"; the name is neither looked up nor compared with the
  // date.
  if (letters < 3 || letters > 9) return false;
  text->remove_prefix(letters);
  return true;
}

}  // namespace

std::string HttpDate(time_t when) {
  tm parts{};
  gmtime_r(&when, &parts);
  char text[64];
  strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &parts);
  return text;
}

bool ParseHttpDate(std::string_view text, time_t* when) {
  tm parts{};
  int year = 0;
  if (!TakeDayName(&text)) return false;
  // A comma after the day name leads to the first two forms, which the next character, a blank or
  // a hyphen, tells apart.
  if (TakeLiteral(&text, ", ")) {
    int day = 0;
    if (!TakeDigits(&text, 2, &day)) return false;
    parts.tm_mday = day;
    if (TakeLiteral(&text, " ")) {  // Sun, 06 Nov 1994 08:49:37 GMT
      if (!TakeMonth(&text, &parts.tm_mon) || !TakeLiteral(&text, " ") ||
          !TakeDigits(&text, 4, &year))
        return false;
    } else {  // Sunday, 06-Nov-94 08:49:37 GMT
      if (!TakeLiteral(&text, "-") || !TakeMonth(&text, &parts.tm_mon) ||
          !TakeLiteral(&text, "-") || !TakeDigits(&text, 2, &year))
        return false;
      // Two digits are placed between 1970 and 2069: 94 gives 1994, 69 gives 2069.
      year += year < 70 ? 2000 : 1900;
    }
    if (!TakeLiteral(&text, " ") || !TakeClock(&text, &parts) || !TakeLiteral(&text, " GMT"))
      return false;
  } else {  // Sun Nov  6 08:49:37 1994
    if (!TakeLiteral(&text, " ") || !TakeMonth(&text, &parts.tm_mon) || !TakeLiteral(&text, " ") ||
        !TakeDigits(&text, 2, &parts.tm_mday) || !TakeLiteral(&text, " ") ||
        !TakeClock(&text, &parts) || !TakeLiteral(&text, " ") || !TakeDigits(&text, 4, &year))
      return false;
  }
  // Text left over makes the date invalid. The digits carry no sign, so only the day needs a lower
  // bound, and second 60 admits a leap second.
  if (!text.empty() || parts.tm_mday < 1 || parts.tm_mday > 31 || parts.tm_hour > 23 ||
      parts.tm_min > 59 || parts.tm_sec > 60)
    return false;
  // tm_year counts from 1900, and timegm reads the fields as UTC whatever the local time zone.
  parts.tm_year = year - 1900;
  *when = timegm(&parts);
  return true;
}

}  // namespace prsloom
