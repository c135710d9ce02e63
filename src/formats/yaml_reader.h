// Reads YAML documents into a DocNode tree. The only unit that includes the
// YAML library.
#ifndef PRSLOOM_FORMATS_YAML_READER_H_
#define PRSLOOM_FORMATS_YAML_READER_H_

#include <string_view>

#include "formats/doc_node.h"

namespace prsloom {

// Reads YAML (libfyaml): the one document of `text`; an empty text is a Null root.
// False on invalid input, with `error` saying where and what the parser
// found; nesting past MaxDocDepth is such an error.
bool ReadYaml(std::string_view text, DocNode& out, DocError& error);

}  // namespace prsloom

#endif  // PRSLOOM_FORMATS_YAML_READER_H_
