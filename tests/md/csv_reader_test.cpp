/*
 * Feeds short CSV texts to ReadCsv and checks either the rows it builds or the error it reports.
 * Each case holds its outcome as one string: a leading "!" selects the error branch, otherwise
 * RowsOf flattens the parsed list into the same notation, so one string comparison covers row
 * order, keys and values. A build without the CSV library skips the test, except in CI, where that
 * is a failure.
 */
#include "md/csv_reader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace prsloom {

namespace {

using namespace std::string_literals;

struct CsvCase {
  const char* why;
  std::string text;
  std::string rows;  // "key=value;..." per row, rows joined by "|", or "!LINE: message"
};

const CsvCase CsvCases[] = {
    {"plain rows", "a,b\n1,2\n3,4\n", "a=1;b=2|a=3;b=4"},
    {"CR LF and a last row without a line end", "a,b\r\n1,2\r\n3,4", "a=1;b=2|a=3;b=4"},
    {"quotes, commas, line ends and doubled quotes",
     "name,note\n\"Blossom, early\",\"two\nlines \"\"here\"\"\"\n", "name=Blossom, early;note=two\nlines \"here\""},
    {"a byte order mark and bytes beyond ASCII", "\xEF\xBB\xBFk\n\xC3\xA9t\xC3\xA9\n", "k=\xC3\xA9t\xC3\xA9"},
    {"NUL and Ctrl-Z are data", "k\n\"a\0b\x1A\"\n"s, "k=a\0b\x1A"s},
    {"empty lines are no rows", "k\n\nv\n\n", "k=v"},
    {"only a header", "a,b\n", ""},
    {"a short row", "a,b\n1,2\n3\n", "!3: a row of 1 fields under a header of 2"},
    {"a quote out of place", "a\n\"x\"y\n", "!2: "},
    {"a column without a name", "a,,c\n1,2,3\n", "!1: column 2 has no name"},
    {"a column named twice", "a,a\n1,2\n", "!1: the column \"a\" is named twice"},
};

std::string RowsOf(const DocNode& list) {
  std::string rows;
  for (const DocNode& row : list.Items) {
    if (!rows.empty()) rows += '|';
    std::string fields;
    for (const auto& [key, value] : row.Members) {
      if (!fields.empty()) fields += ';';
      fields += key + "=" + value.Text;
    }
    rows += fields;
  }
  return rows;
}

TEST(ReadCsv, Cases) {
  if (!CsvReaderBuilt()) {
    const char* ci = std::getenv("CI");
    if (ci != nullptr && std::string(ci) == "true") FAIL() << "libcsv-dev is missing";
    GTEST_SKIP() << "libcsv-dev is missing";
  }
  for (const CsvCase& c : CsvCases) {
    SCOPED_TRACE(c.why);
    DocNode list;
    DocError error;
    const bool read = ReadCsv(c.text, list, error);
    // A file with only a header expects "", which takes the success branch: it reads well and
    // gives an empty list.
    if (!c.rows.empty() && c.rows[0] == '!') {
      ASSERT_FALSE(read);
      const std::string got = "!" + std::to_string(error.Line) + ": " + error.Message;
      // Compared as a prefix, so "!2: " fixes the line number and leaves the wording of the
      // message open.
      EXPECT_EQ(c.rows, got.substr(0, c.rows.size()));
      continue;
    }
    ASSERT_TRUE(read) << error.Message;
    EXPECT_EQ(DocNode::Kind::List, list.Type);
    EXPECT_EQ(c.rows, RowsOf(list));
  }
}

}  // namespace

}  // namespace prsloom
