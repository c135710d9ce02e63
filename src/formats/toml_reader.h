// Reads TOML documents into a DocNode tree. The only unit that includes the
// TOML library.
#ifndef PRSLOOM_FORMATS_TOML_READER_H_
#define PRSLOOM_FORMATS_TOML_READER_H_

#include <string_view>

#include "formats/doc_node.h"

namespace prsloom {

// Reads TOML (toml++): the table of `text` as a Map, its keys in document order.
// False on invalid input, with `error` saying where and what the parser
// found; nesting past MaxDocDepth is such an error.
bool ReadToml(std::string_view text, DocNode& out, DocError& error);

}  // namespace prsloom

#endif  // PRSLOOM_FORMATS_TOML_READER_H_
