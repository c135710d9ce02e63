#include "base/path_names.h"

#include <gtest/gtest.h>

#include <string>

namespace prsloom {
namespace {

struct PathCase {
  const char* why;
  std::string name, normal;
};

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
  EXPECT_FALSE(PathWithin("outside/a", "out"));
  EXPECT_FALSE(PathWithin("ou", "out"));
  EXPECT_TRUE(PathWithin("..a/b", "."));
  EXPECT_FALSE(PathWithin("../a", "."));
  EXPECT_FALSE(PathWithin("..", "."));
  EXPECT_FALSE(PathWithin("/etc", "."));
}

}  // namespace
}  // namespace prsloom
