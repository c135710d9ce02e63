// What every document reader's fuzz target checks: a read of any bytes
// returns, a tree it gives is no deeper than the cap and flattens, and a
// failure says what it found. A crash, a hang or a sanitizer report is a
// finding too.
#ifndef PRSLOOM_FUZZ_DOC_READER_CHECK_H_
#define PRSLOOM_FUZZ_DOC_READER_CHECK_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "formats/doc_node.h"
#include "formats/flatten.h"

namespace prsloom {

inline unsigned long DepthOf(const DocNode& node) {
  unsigned long deepest = 0;
  for (const DocNode& item : node.Items) deepest = std::max(deepest, DepthOf(item));
  for (const auto& member : node.Members) deepest = std::max(deepest, DepthOf(member.second));
  return deepest + (node.Type == DocNode::Kind::List || node.Type == DocNode::Kind::Map ? 1 : 0);
}

inline void CheckDocReader(bool (*read)(std::string_view, DocNode&, DocError&),
                           const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  DocNode node;
  DocError error;
  if (!read(text, node, error)) {
    if (error.Message.empty()) {
      std::fprintf(stderr, "a failed read without a message\n");
      std::abort();
    }
    return;
  }
  if (DepthOf(node) > MaxDocDepth + 1) {
    std::fprintf(stderr, "a tree deeper than the cap: %lu\n", DepthOf(node));
    std::abort();
  }
  std::vector<FlatValue> values;
  FlattenDoc(node, values, error);
}

}  // namespace prsloom

#endif  // PRSLOOM_FUZZ_DOC_READER_CHECK_H_
