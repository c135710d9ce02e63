/*
 * Walks a document tree depth first and appends flat values to one shared vector, lengthening the
 * key at each level. Two helpers call each other: one goes through a map's entries, the other
 * decides by kind whether a node becomes a value or is descended into. The first failure stops the
 * walk and passes up as false, with the values found before it still in the vector.
 */
#include "formats/flatten.h"

#include <algorithm>
#include <utility>

namespace prsloom {

namespace {

bool IsScalarOrNull(const DocNode& node) {
  return node.Type == DocNode::Kind::Scalar || node.Type == DocNode::Kind::Null;
}

bool Flatten(const std::string& key, const DocNode& node, unsigned long depth,
             std::vector<FlatValue>& out, DocError& error);

// `prefix` comes with its "_" already, or empty at the root, so top-level names stay as they are.
bool FlattenMembers(const std::string& prefix, const DocNode& map, unsigned long depth,
                    std::vector<FlatValue>& out, DocError& error) {
  for (const auto& [name, value] : map.Members) {
    if (!Flatten(prefix + name, value, depth + 1, out, error)) return false;
  }
  return true;
}

bool Flatten(const std::string& key, const DocNode& node, unsigned long depth,
             std::vector<FlatValue>& out, DocError& error) {
  // Bounds the recursion. The root's own members are at depth 1, so a value at depth 64 is taken
  // and one at 65 refused.
  if (depth > MaxDocDepth) {
    error = {node.Line, node.Column,
             "values nested more than " + std::to_string(MaxDocDepth) + " deep"};
    return false;
  }
  FlatValue flat;
  flat.Key = key;
  flat.Line = node.Line;
  flat.Column = node.Column;
  switch (node.Type) {
    case DocNode::Kind::Null:
      out.push_back(std::move(flat));
      return true;
    case DocNode::Kind::Scalar:
      flat.Value = node.Text;
      flat.Quoted = node.Quoted;
      out.push_back(std::move(flat));
      return true;
    case DocNode::Kind::Map:
      // An empty map has no members to carry its key, so it leaves the key with an empty value
      // instead of vanishing.
      if (node.Members.empty()) {
        out.push_back(std::move(flat));
        return true;
      }
      return FlattenMembers(key + "_", node, depth, out, error);
    case DocNode::Kind::List:
      break;
  }
  // all_of is true for no items, so an empty list comes out as a list value, not as a "_count" of
  // 0.
  if (std::all_of(node.Items.begin(), node.Items.end(), IsScalarOrNull)) {
    flat.IsList = true;
    for (const DocNode& item : node.Items) {
      if (item.Type == DocNode::Kind::Null) continue;
      // Asks Items, not Value, so an empty first item still gets its separator: "" and "b" give ",
      // b".
      if (!flat.Items.empty()) flat.Value += ", ";
      flat.Value += item.Text;
      flat.Items.push_back(item.Text);
    }
    out.push_back(std::move(flat));
    return true;
  }
  // Under key "t", a map with name x followed by the scalar y gives t_1_name = x, t_2 = y and
  // t_count = 2. Null items are numbered and counted here, unlike in a list of scalars.
  for (std::size_t i = 0; i < node.Items.size(); ++i) {
    if (!Flatten(key + "_" + std::to_string(i + 1), node.Items[i], depth + 1, out, error)) {
      return false;
    }
  }
  flat.Key = key + "_count";
  flat.Value = std::to_string(node.Items.size());
  out.push_back(std::move(flat));
  return true;
}

}  // namespace

bool FlattenDoc(const DocNode& root, std::vector<FlatValue>& out, DocError& error) {
  out.clear();
  if (root.Type == DocNode::Kind::Null) return true;
  if (root.Type != DocNode::Kind::Map) {
    error = {root.Line, root.Column, "not a map of keys and values"};
    return false;
  }
  return FlattenMembers("", root, 0, out, error);
}

}  // namespace prsloom
