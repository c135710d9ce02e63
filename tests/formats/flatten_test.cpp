/*
 * Reads small YAML texts into trees, flattens them with FlattenDoc and compares the keys and
 * values that come out. Lines writes the result as text, so one comparison covers keys, order and
 * whether a value is a list. Errors are checked for a root of the wrong kind and for a tree that
 * is too deep.
 */
#include "formats/flatten.h"

#include <gtest/gtest.h>

#include <string>

#include "formats/yaml_reader.h"

namespace prsloom {
namespace {

// The values one to a line: "key=value", "key=[a|b]" for a list.
std::string Lines(const std::vector<FlatValue>& values) {
  std::string text;
  for (const FlatValue& value : values) {
    text += value.Key + "=";
    // A list shows its Items alone; its Value is left out here and has a test of its own below.
    if (value.IsList) {
      text += "[";
      for (std::size_t i = 0; i < value.Items.size(); ++i) {
        text += (i ? "|" : "") + value.Items[i];
      }
      text += "]";
    } else {
      text += value.Value;
    }
    text += "\n";
  }
  return text;
}

struct FlattenCase {
  const char* why;
  const char* yaml;
  const char* want;
};

// Numbering starts at 1 and the count comes after the items. One map or list among the items is
// enough to number them all, while an inner list of scalars stays whole, as in m_3=[c|d]. An empty
// map still gives its key.
const FlattenCase FlattenCases[] = {
    {"scalars and null", "title: T\nnote: ~\n", "title=T\nnote=\n"},
    {"a nested map gives parent_child", "image:\n  path: a.png\n  alt: A\n",
     "image_path=a.png\nimage_alt=A\n"},
    {"two levels down", "a:\n  b:\n    c: 1\n", "a_b_c=1\n"},
    {"a list of scalars stays a list, nulls left out", "tags: [C, C++, ~, \"C#\"]\n",
     "tags=[C|C++|C#]\n"},
    {"an empty list is a list", "tags: []\n", "tags=[]\n"},
    {"a list of maps is numbered, with a count",
     "authors:\n  - name: A\n    url: x\n  - name: B\n",
     "authors_1_name=A\nauthors_1_url=x\nauthors_2_name=B\nauthors_count=2\n"},
    {"a mixed list numbers every item", "m: [a, {b: 1}, [c, d]]\n",
     "m_1=a\nm_2_b=1\nm_3=[c|d]\nm_count=3\n"},
    {"an empty map is an empty value", "params: {}\n", "params=\n"},
    {"a null root has no values", "", ""},
};

TEST(FlattenDoc, Cases) {
  for (const FlattenCase& c : FlattenCases) {
    SCOPED_TRACE(c.why);
    DocNode root;
    DocError error;
    ASSERT_TRUE(ReadYaml(c.yaml, root, error)) << error.Message;
    std::vector<FlatValue> values;
    ASSERT_TRUE(FlattenDoc(root, values, error)) << error.Message;
    EXPECT_EQ(c.want, Lines(values));
  }
}

// Items are joined with a comma and a space, so "b c" keeps its own space.
TEST(FlattenDoc, AListOfScalarsJoinsItsValue) {
  DocNode root;
  DocError error;
  ASSERT_TRUE(ReadYaml("tags: [a, b c]\n", root, error));
  std::vector<FlatValue> values;
  ASSERT_TRUE(FlattenDoc(root, values, error));
  ASSERT_EQ(1u, values.size());
  EXPECT_EQ("a, b c", values[0].Value);
}

// Unlike a null root, which succeeds with no values.
TEST(FlattenDoc, ARootThatIsNoMapIsAnError) {
  for (const char* yaml : {"[a, b]\n", "just text\n"}) {
    SCOPED_TRACE(yaml);
    DocNode root;
    DocError error;
    ASSERT_TRUE(ReadYaml(yaml, root, error));
    std::vector<FlatValue> values;
    EXPECT_FALSE(FlattenDoc(root, values, error));
    EXPECT_EQ(1u, error.Line);
    EXPECT_EQ("not a map of keys and values", error.Message);
  }
}

TEST(FlattenDoc, ATreeDeeperThanTheCapIsAnError) {
  // Built by hand: a reader would have refused it already.
  DocNode root;
  DocNode* at = &root;
  // Makes MaxDocDepth + 2 maps, the root included. `at` stays valid because each Members gets one
  // entry and does not grow after its address is taken.
  for (unsigned long i = 0; i <= MaxDocDepth + 1; ++i) {
    at->Type = DocNode::Kind::Map;
    at->Members.emplace_back("k", DocNode());
    at = &at->Members.back().second;
  }
  std::vector<FlatValue> values;
  DocError error;
  EXPECT_FALSE(FlattenDoc(root, values, error));
  EXPECT_NE(std::string::npos, error.Message.find("nested")) << error.Message;
}

}  // namespace
}  // namespace prsloom
