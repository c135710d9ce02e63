// A document tree as flat named values, the form that variable files hold:
// front matter and data files are flattened by this one routine.
#ifndef PRSLOOM_FORMATS_FLATTEN_H_
#define PRSLOOM_FORMATS_FLATTEN_H_

#include <string>
#include <vector>

#include "formats/doc_node.h"

namespace prsloom {

struct FlatValue {
  std::string Key;                 // the names on the way down, joined by "_"
  std::string Value;               // a scalar's text; a list's items joined by ", "
  std::vector<std::string> Items;  // the items of a list of scalars
  bool IsList = false;             // a list of scalars, maybe empty
  bool Quoted = false;             // a scalar written as a string
  unsigned long Line = 0, Column = 0;
};

// The values of the map `root`, in document order: a scalar as it is, null
// as "", a nested map's values as PARENT_CHILD, a list of scalars as a list
// (its null items left out), and any other list as numbered values, PARENT_1
// or PARENT_1_CHILD, with PARENT_count holding their number. A Null root
// gives no value; any other root that is not a map is an error.
bool FlattenDoc(const DocNode& root, std::vector<FlatValue>& out, DocError& error);

}  // namespace prsloom

#endif  // PRSLOOM_FORMATS_FLATTEN_H_
