// The tree that every document reader gives: YAML, TOML and JSON alike, so
// that front matter and data files are read by one routine whatever their form.
#ifndef PRSLOOM_FORMATS_DOC_NODE_H_
#define PRSLOOM_FORMATS_DOC_NODE_H_

#include <string>
#include <utility>
#include <vector>

namespace prsloom {

struct DocNode {
  enum class Kind { Null, Scalar, List, Map };
  Kind Type = Kind::Null;
  std::string Text;            // a scalar as the document means it: escapes resolved, quotes gone;
                               // a TOML date/time in RFC 3339 form
  bool Quoted = false;         // written as a string, so "true" or "2025" stays text
  std::vector<DocNode> Items;  // a list's items
  std::vector<std::pair<std::string, DocNode>> Members;  // a map's entries in document order
  unsigned long Line = 0, Column = 0;                    // where it starts, 1-based

  // Defined below, once the type is complete: a map's pair holds a DocNode.
  DocNode();
  DocNode(const DocNode&);
  DocNode(DocNode&&) noexcept;
  DocNode& operator=(const DocNode&);
  DocNode& operator=(DocNode&&) noexcept;
  ~DocNode();
};

inline DocNode::DocNode() = default;
inline DocNode::DocNode(const DocNode&) = default;
inline DocNode::DocNode(DocNode&&) noexcept = default;
inline DocNode& DocNode::operator=(const DocNode&) = default;
inline DocNode& DocNode::operator=(DocNode&&) noexcept = default;
inline DocNode::~DocNode() = default;

struct DocError {
  unsigned long Line = 0, Column = 0;  // 1-based; 0 when the reader gave no place
  std::string Message;
};

// Lists and maps nested deeper than this are an error in every reader, so
// that no document can exhaust a stack.
constexpr unsigned long MaxDocDepth = 64;

}  // namespace prsloom

#endif  // PRSLOOM_FORMATS_DOC_NODE_H_
