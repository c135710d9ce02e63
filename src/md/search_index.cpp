#include "md/search_index.h"

#include "formats/json_reader.h"

namespace prsloom {

std::string SearchEntryJson(const SearchEntry& entry) {
  const std::string json = WriteJsonObject({{"title", entry.Title, {}, false},
                                            {"link", entry.Link, {}, false},
                                            {"date", entry.Date, {}, false},
                                            {"tags", {}, entry.Tags, true},
                                            {"summary", entry.Summary, {}, false},
                                            {"text", entry.Text, {}, false}});
  // These bytes stand only inside strings, where an escape means the same.
  std::string line;
  line.reserve(json.size());
  for (const char c : json) {
    switch (c) {
      case '<':
        line += "\\u003c";
        break;
      case '&':
        line += "\\u0026";
        break;
      case '^':
        line += "\\u005e";
        break;
      case '~':
        line += "\\u007e";
        break;
      default:
        // Bytes of a multi-byte UTF-8 character are all 0x80 or above, so none matches a case and
        // the character passes through whole.
        line += c;
    }
  }
  return line;
}

}  // namespace prsloom
