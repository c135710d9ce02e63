// Reads JSON documents into a DocNode tree. The only unit that includes the
// JSON library.
#ifndef PRSLOOM_FORMATS_JSON_READER_H_
#define PRSLOOM_FORMATS_JSON_READER_H_

#include <string_view>

#include "formats/doc_node.h"

namespace prsloom {

// Reads JSON (nlohmann-json): the one value of `text`, duplicate keys kept in order.
// False on invalid input, with `error` saying where and what the parser
// found; nesting past MaxDocDepth is such an error.
bool ReadJson(std::string_view text, DocNode& out, DocError& error);

}  // namespace prsloom

#endif  // PRSLOOM_FORMATS_JSON_READER_H_
