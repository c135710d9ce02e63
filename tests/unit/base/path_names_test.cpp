/*
 * Checks path handling by comparing strings alone; no test here creates the files or folders it
 * names.
 */
#include "base/path_names.h"

#include <gtest/gtest.h>

#include <string>

namespace prsloom {
namespace {

struct PathCase {
  const char* why;
  std::string name, normal;
};

// In the last case out and the first .. cancel; the second .. has nothing left to cancel and
// stays, giving ../a.
const PathCase PathCases[] = {
    {"as it is", "out/a.html", "out/a.html"},
    {"dot segments and doubled slashes", "./out//x/../a.html", "out/a.html"},
    {"a final slash", "out/", "out"},
    {"the folder itself", "./", "."},
    {"up and out", "out/../../a", "../a"},
};

TEST(NormalPath, Cases) {
  for (const PathCase& c : PathCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.normal, NormalPath(c.name));
  }
}

TEST(PathWithin, OnlyTheFolderAndBelowIt) {
  EXPECT_TRUE(PathWithin("out", "out"));
  EXPECT_TRUE(PathWithin("out/a/b", "out"));
  // Shared letters are not enough: after out the path must end or go on with a slash.
  EXPECT_FALSE(PathWithin("outside/a", "out"));
  EXPECT_FALSE(PathWithin("ou", "out"));
  // A name that merely starts with two dots is an ordinary name below the current folder.
  EXPECT_TRUE(PathWithin("..a/b", "."));
  EXPECT_FALSE(PathWithin("../a", "."));
  EXPECT_FALSE(PathWithin("..", "."));
  EXPECT_FALSE(PathWithin("/etc", "."));
}

struct PartsCase {
  const char* why;
  std::string path, parent, leaf;
};

TEST(ParentOf, AndLeafOfSplitAtTheLastSlash) {
  const PartsCase cases[] = {
      {"a name alone", "a.html", "", "a.html"},
      {"in folders", "out/a/b.html", "out/a", "b.html"},
      {"right under the top", "/etc", "/", "etc"},
      {"a final slash leaves no leaf", "out/", "out", ""},
      {"bytes are bytes", "o\r\nt/\xFF.html", "o\r\nt", "\xFF.html"},
  };
  for (const PartsCase& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.parent, ParentOf(c.path));
    EXPECT_EQ(c.leaf, LeafOf(c.path));
  }
}

TEST(PathBelow, SpellsAPathFromTheCurrentFolder) {
  EXPECT_EQ("out/a/b.html", PathBelow("out", "a/b.html"));
  // The current folder adds no ./ in front.
  EXPECT_EQ("a/b.html", PathBelow(".", "a/b.html"));
  EXPECT_EQ("out", PathBelow("out", ""));
}

}  // namespace
}  // namespace prsloom
