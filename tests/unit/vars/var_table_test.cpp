// The variable table: numbering, the ASCII case rule, the latest spelling,
// and clearing.
#include "vars/var_table.h"

#include <gtest/gtest.h>

#include <string>

#include "text/run_state.h"
#include "test_support.h"

namespace prsloom {
namespace {

using namespace std::string_literals;

const VarEntry& Entry(std::size_t number) { return State.VarTable.at(number - 1); }

TEST_F(RunTest, FindVarOnAnEmptyTable) {
  EXPECT_EQ(0u, FindVar("a"));
  EXPECT_EQ(0u, FindVar(""));
}

TEST_F(RunTest, SetVarNumbersNamesInTheOrderOfFirstDefinition) {
  SetVar("b", "1");
  SetVar("a", "2");
  SetVar("", "empty name");
  SetVar("B", "3");  // redefines entry 1
  EXPECT_EQ(1u, FindVar("b"));
  EXPECT_EQ(2u, FindVar("a"));
  EXPECT_EQ(3u, FindVar(""));
  EXPECT_EQ(3u, State.VarTable.size());
  EXPECT_EQ("3", Entry(1).Value);
  EXPECT_EQ("empty name", Entry(3).Value);
}

TEST_F(RunTest, SetVarKeepsTheLatestSpelling) {
  SetVar("Title", "first");
  SetVar("TITLE", "second");
  ASSERT_EQ(1u, State.VarTable.size());
  EXPECT_EQ("TITLE", Entry(1).Name);
  EXPECT_EQ("second", Entry(1).Value);
  EXPECT_EQ(1u, FindVar("title"));
  SetVar("tItLe", "third");
  EXPECT_EQ("tItLe", Entry(1).Name);
  EXPECT_EQ(1u, FindVar("TITLE"));
}

TEST_F(RunTest, FindVarMatchesByAsciiUpperCaseOnly) {
  SetVar("name", "v");
  SetVar("\xe4x", "high");
  SetVar("a b\r\n", "blanks and line ends");
  SetVar("a\0b"s, "nul");
  struct Case {
    const char* why;
    std::string name;
    std::size_t want;
  };
  const Case cases[] = {
      {"exact", "name", 1},
      {"upper case", "NAME", 1},
      {"mixed case", "nAmE", 1},
      {"shorter", "nam", 0},
      {"longer", "names", 0},
      {"longer by a NUL", "name\0"s, 0},
      {"trailing blank", "name ", 0},
      {"high byte and a letter of the other case", "\xe4X", 2},
      {"high bytes are not case-folded", "\xc4x", 0},
      {"blanks and line ends count", "A B\r\n", 3},
      {"a line end of another kind", "a b\n", 0},
      {"NUL inside a name", "A\0B"s, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.want, FindVar(c.name));
  }
}

// Names are hashed and compared several bytes at a time: every length, and a
// change at every position, including bytes one case bit apart that are no
// letters ("@" and "`", "[" and "{") and bytes beyond ASCII.
TEST_F(RunTest, FindVarLooksAtEveryByteOfNamesOfEveryLength) {
  const std::string pattern = "aZ@[m\xe4q`{Yb7~Kx^ zW\r\xc4";
  for (std::size_t length = 1; length <= pattern.size(); ++length) {
    SCOPED_TRACE(length);
    ClearVars();
    const std::string name = pattern.substr(0, length);
    SetVar(name, "v");
    std::string otherCase = name;
    for (char& c : otherCase) {
      if (c >= 'a' && c <= 'z')
        c = static_cast<char>(c - 32);
      else if (c >= 'A' && c <= 'Z')
        c = static_cast<char>(c + 32);
    }
    EXPECT_EQ(1u, FindVar(otherCase));
    for (std::size_t at = 0; at < length; ++at) {
      std::string changed = otherCase;
      changed[at] = static_cast<char>(changed[at] ^ 0x20);  // the case bit
      const bool letter = (name[at] | 0x20) >= 'a' && (name[at] | 0x20) <= 'z';
      EXPECT_EQ(letter ? 1u : 0u, FindVar(changed)) << "case bit at " << at;
      changed[at] = static_cast<char>(otherCase[at] ^ 0x01);
      EXPECT_EQ(0u, FindVar(changed)) << "another byte at " << at;
    }
  }
}

// Short names are told apart by their bytes and their length together:
// names that repeat or pad the same bytes, on both sides of the length where
// the key stops holding the whole name, are all different variables.
TEST_F(RunTest, FindVarTellsApartNamesThatShareTheirBytes) {
  const std::string names[] = {""s,
                               "\0"s,
                               "a"s,
                               "aa"s,
                               "aaa"s,
                               "ab"s,
                               "abb"s,
                               "a\0"s,
                               "\0a"s,
                               "abcd"s,
                               "abcdd"s,
                               "abccd"s,
                               "aaaaaaa"s,
                               "aaaaaaaa"s,
                               "aaaaaaaaa"s,
                               "abcdefg"s,
                               "abcdefg\0"s,
                               "\0\0\0\0\0\0\0"s,
                               "\0\0\0\0\0\0\0\0"s};
  for (const std::string& name : names) SetVar(name, name);
  ASSERT_EQ(std::size(names), State.VarTable.size());
  for (std::size_t i = 0; i < std::size(names); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(i + 1, FindVar(names[i]));
    EXPECT_EQ(names[i], Entry(i + 1).Value);
  }
  EXPECT_EQ(4u, FindVar("AA"));
  EXPECT_EQ(0u, FindVar("aaaa"));
}

TEST_F(RunTest, ClearVarsMakesEveryNameUndeclaredAndNumberingRestarts) {
  SetVar("a", "1");
  SetVar("b", "2");
  ClearVars();
  EXPECT_EQ(0u, FindVar("a"));
  EXPECT_EQ(0u, FindVar("b"));
  SetVar("b", "new");
  EXPECT_EQ(1u, FindVar("b"));
  EXPECT_EQ(0u, FindVar("a"));
  EXPECT_EQ("new", Entry(1).Value);
  EXPECT_EQ(1u, State.VarTable.size());
}

TEST_F(RunTest, SetVarStoresAnyBytes) {
  const std::string value = "line 1\r\nline 2\r\n\0\x1a\xff^x^~y~"s;
  SetVar("v", value);
  EXPECT_EQ(value, Entry(FindVar("v")).Value);
}

// The table has no size limit: far more than a thousand names keep their numbers.
TEST_F(RunTest, SetVarHoldsAHundredThousandNames) {
  constexpr std::size_t Count = 100000;
  for (std::size_t i = 1; i <= Count; ++i) SetVar("v" + std::to_string(i), std::to_string(i));
  for (std::size_t i = 1; i <= Count; i += 997) {
    ASSERT_EQ(i, FindVar("V" + std::to_string(i)));
    EXPECT_EQ(std::to_string(i), Entry(i).Value);
  }
  EXPECT_EQ(Count, FindVar("v100000"));
  EXPECT_EQ(0u, FindVar("v100001"));
  SetVar("v1", "changed");
  EXPECT_EQ(1u, FindVar("v1"));
  EXPECT_EQ("changed", Entry(1).Value);
}

}  // namespace
}  // namespace prsloom
