// Reads JSON documents into a DocNode tree, and writes the flat objects that
// the companions make (the search index). The only unit that includes the
// JSON library.
#ifndef PRSLOOM_FORMATS_JSON_READER_H_
#define PRSLOOM_FORMATS_JSON_READER_H_

#include <string>
#include <string_view>
#include <vector>

#include "formats/doc_node.h"

namespace prsloom {

// Reads JSON (nlohmann-json): the one value of `text`, duplicate keys kept in order.
// False on invalid input, with `error` saying where and what the parser
// found; nesting past MaxDocDepth is such an error.
bool ReadJson(std::string_view text, DocNode& out, DocError& error);

// A member of an object that WriteJsonObject writes: a string, or a list of strings.
struct JsonMember {
  std::string Name;
  std::string Text;                // when !IsList
  std::vector<std::string> Items;  // when IsList
  bool IsList = false;
};

// `members` as one JSON object on one line, in their order; bytes that are
// not UTF-8 become U+FFFD.
std::string WriteJsonObject(const std::vector<JsonMember>& members);

}  // namespace prsloom

#endif  // PRSLOOM_FORMATS_JSON_READER_H_
