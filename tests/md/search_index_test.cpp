/*
 * Builds one search entry and compares its JSON byte for byte, then tries a title that is not
 * UTF-8.
 */
#include "md/search_index.h"

#include <gtest/gtest.h>

namespace prsloom {

namespace {

TEST(SearchEntryJson, EscapesWhatAPageOrATemplateWouldTake) {
  SearchEntry entry{"C:\\x \"q\" </script> ^a~ é", "posts/a.html", "2026-01-02T00:00:00Z",
                    {"C++", "C#"}, "s & t", "text\n"};
  EXPECT_EQ(
      "{\"title\":\"C:\\\\x \\\"q\\\" \\u003c/script> \\u005ea\\u007e é\",\"link\":\"posts/"
      "a.html\",\"date\":\"2026-01-02T00:00:00Z\",\"tags\":[\"C++\",\"C#\"],\"summary\":\"s "
      "\\u0026 t\",\"text\":\"text\\n\"}",
      SearchEntryJson(entry));
  // Bytes that are not UTF-8 do not stop the index.
  entry.Title = "bad \xFF";
  // The lone byte FF comes back as EF BF BD, which is U+FFFD, the replacement character, in UTF-8.
  EXPECT_NE(std::string::npos, SearchEntryJson(entry).find("bad \xEF\xBF\xBD"));
}

}  // namespace

}  // namespace prsloom
