/*
 * Turns TOML text into a DocNode tree in which scalars are kept as text. ReadToml is the way in:
 * WithinNesting scans the raw text first, then toml++ parses it, then ConvertTable and Convert
 * walk the parsed tree and call each other once per level. The scan has to come before the parse,
 * since the depth check in Convert only runs on a tree that the library has already built. The
 * first failure ends the work, and its place and message travel back through the one DocError.
 */
#include "formats/toml_reader.h"

#include <toml++/toml.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

namespace prsloom {

namespace {

void SetPlace(DocNode& node, const toml::source_region& source) {
  node.Line = source.begin.line;
  node.Column = source.begin.column;
}

// The braces make a string of two characters; a call with parentheses would take the first as a
// length. 7 gives "07", and a value past 99 keeps its last two digits.
std::string TwoDigits(unsigned value) {
  return {static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10)};
}

// The year is filled to four digits, as TOML writes it: year 79 gives "0079".
std::string DateText(const toml::date& date) {
  std::string year = std::to_string(date.year);
  while (year.size() < 4) year.insert(0, "0");
  return year + "-" + TwoDigits(date.month) + "-" + TwoDigits(date.day);
}

std::string TimeText(const toml::time& time) {
  std::string text =
      TwoDigits(time.hour) + ":" + TwoDigits(time.minute) + ":" + TwoDigits(time.second);
  // The count of nanoseconds is filled to nine digits before its end zeros go, or its leading
  // zeros would be lost: 50000000 becomes "050000000", then ".05". The test for zero also ensures
  // that the trimming loop meets a digit to stop at.
  if (time.nanosecond != 0) {
    std::string fraction = std::to_string(time.nanosecond);
    while (fraction.size() < 9) fraction.insert(0, "0");
    while (fraction.back() == '0') fraction.pop_back();
    text += "." + fraction;
  }
  return text;
}

std::string DateTimeText(const toml::date_time& when) {
  std::string text = DateText(when.date) + "T" + TimeText(when.time);
  // A time without an offset is a local one and gets no suffix, which keeps it apart from UTC,
  // written "Z".
  if (!when.offset) return text;
  const int minutes = when.offset->minutes;
  if (minutes == 0) return text + "Z";
  // The sign is taken off before dividing, so that hours and minutes both come out positive: -330
  // gives 5 and 30, written "-05:30".
  const unsigned size = static_cast<unsigned>(minutes < 0 ? -minutes : minutes);
  return text + (minutes < 0 ? "-" : "+") + TwoDigits(size / 60) + ":" + TwoDigits(size % 60);
}

// The shortest digits that read back as the same double. Not-a-number and the infinities are
// handled first, because they hold neither "." nor "e" and would end up as "nan.0" or "inf.0".
std::string FloatText(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, result.ptr);
  // A whole number stays a float to the reader: "3.0", not "3".
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The library descends once per part of a dotted key and per bracket, by
// recursion: a key of thousands of parts would exhaust the stack. So the
// text is looked over first, in one pass, and refused when a line holds a
// key of more than MaxDocDepth parts or brackets nest deeper than that.
bool WithinNesting(std::string_view text, DocError& error) {
  unsigned long line = 1, dots = 0, depth = 0;
  // Only lines are counted in this scan, so the error's column is 0.
  auto fail = [&](const char* what) {
    error = {line, 0,
             std::string(what) + " nested more than " + std::to_string(MaxDocDepth) + " deep"};
    return false;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') {
      ++line;
      dots = 0;
    } else if (c == '#') {
      while (i + 1 < text.size() && text[i + 1] != '\n') ++i;
    } else if (c == '"' || c == '\'') {
      // Strings are skipped whole, since dots, brackets and "#" inside them are no syntax. Three
      // quotes in a row open a string that may span lines; for an empty "" the loop below meets
      // the closing quote at once.
      const bool triple = text.substr(i, 3) == std::string(3, c);
      const bool escapes = c == '"';
      i += triple ? 3 : 1;
      for (; i < text.size(); ++i) {
        if (text[i] == '\n') {
          ++line;
          // A one-line string cannot pass the end of its line, so an unclosed one stops here and
          // the parser is left to report it.
          if (!triple) break;
        } else if (escapes && text[i] == '\\') {
          // The character after a backslash is jumped over, so an escaped quote does not close the
          // string; a newline there must be counted now, as the loop will not see it.
          if (i + 1 < text.size() && text[i + 1] == '\n') ++line;
          ++i;
        } else if (text[i] == c && (!triple || text.substr(i, 3) == std::string(3, c))) {
          if (triple) i += 2;
          break;
        }
      }
    } else if (c == '.') {
      const bool inNumber =
          i > 0 && IsDigit(text[i - 1]) && i + 1 < text.size() && IsDigit(text[i + 1]);
      if (!inNumber && ++dots > MaxDocDepth) return fail("keys");
    } else if (c == '[' || c == '{') {
      // Depth carries on over line ends, unlike the dots, because arrays may span lines. A header
      // such as [a.b] closes on its own line and adds nothing lasting.
      if (++depth > MaxDocDepth) return fail("tables and arrays");
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return true;
}

bool Convert(const toml::node& node, unsigned long depth, DocNode& out, DocError& error);

bool ConvertTable(const toml::table& table, unsigned long depth, DocNode& out, DocError& error) {
  out.Type = DocNode::Kind::Map;
  // The pointers lead into `table`, which stays unchanged while they are in use.
  std::vector<std::pair<const toml::key*, const toml::node*>> entries;
  for (const auto& [key, value] : table) entries.push_back({&key, &value});
  // The library keeps a table's keys in name order; the document's order is
  // that of the places where they were written.
  std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    const toml::source_position& pa = a.first->source().begin;
    const toml::source_position& pb = b.first->source().begin;
    return pa.line != pb.line ? pa.line < pb.line : pa.column < pb.column;
  });
  for (const auto& [key, value] : entries) {
    DocNode member;
    if (!Convert(*value, depth + 1, member, error)) return false;
    out.Members.emplace_back(std::string(key->str()), std::move(member));
  }
  return true;
}

bool Convert(const toml::node& node, unsigned long depth, DocNode& out, DocError& error) {
  // The place is set before the depth check, whose error reads it from `out`.
  SetPlace(out, node.source());
  if (depth > MaxDocDepth) {
    error = {out.Line, out.Column,
             "tables and arrays nested more than " + std::to_string(MaxDocDepth) + " deep"};
    return false;
  }
  if (const toml::table* table = node.as_table()) return ConvertTable(*table, depth, out, error);
  if (const toml::array* array = node.as_array()) {
    out.Type = DocNode::Kind::List;
    for (const toml::node& item : *array) {
      DocNode converted;
      if (!Convert(item, depth + 1, converted, error)) return false;
      out.Items.push_back(std::move(converted));
    }
    return true;
  }
  out.Type = DocNode::Kind::Scalar;
  if (const auto* text = node.as_string()) {
    out.Text = text->get();
    // Only strings set Quoted, so the string "true" and the boolean true, which have the same
    // Text, can still be told apart.
    out.Quoted = true;
  } else if (const auto* integer = node.as_integer()) {
    out.Text = std::to_string(integer->get());
  } else if (const auto* real = node.as_floating_point()) {
    out.Text = FloatText(real->get());
  } else if (const auto* flag = node.as_boolean()) {
    out.Text = flag->get() ? "true" : "false";
  } else if (const auto* date = node.as_date()) {
    out.Text = DateText(date->get());
  } else if (const auto* time = node.as_time()) {
    out.Text = TimeText(time->get());
  } else if (const auto* when = node.as_date_time()) {
    out.Text = DateTimeText(when->get());
  }
  return true;
}

}  // namespace

// Both outputs are reset first, so nothing from an earlier call remains. When the conversion
// fails, `out` may hold the members converted so far.
bool ReadToml(std::string_view text, DocNode& out, DocError& error) {
  out = DocNode();
  error = DocError();
  if (!WithinNesting(text, error)) return false;
  toml::table table;
  try {
    table = toml::parse(text);
  } catch (const toml::parse_error& failed) {
    error = {failed.source().begin.line, failed.source().begin.column,
             std::string(failed.description())};
    return false;
  }
  // The root counts as depth 1 and its members as 2. It goes straight to ConvertTable and not
  // through Convert, so its place is set by hand below.
  if (!ConvertTable(table, 1, out, error)) return false;
  out.Line = out.Column = 1;
  return true;
}

}  // namespace prsloom
