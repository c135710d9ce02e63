#include "md/search_index.h"

#include <nlohmann/json.hpp>

namespace prsloom {

std::string SearchEntryJson(const SearchEntry& entry) {
  nlohmann::ordered_json object;
  object["title"] = entry.Title;
  object["link"] = entry.Link;
  object["date"] = entry.Date;
  object["tags"] = entry.Tags;
  object["summary"] = entry.Summary;
  object["text"] = entry.Text;
  const std::string json = object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  // These bytes stand only inside strings, where an escape means the same.
  std::string line;
  line.reserve(json.size());
  for (const char c : json) {
    switch (c) {
      case '<': line += "\\u003c"; break;
      case '&': line += "\\u0026"; break;
      case '^': line += "\\u005e"; break;
      case '~': line += "\\u007e"; break;
      default: line += c;
    }
  }
  return line;
}

}  // namespace prsloom
