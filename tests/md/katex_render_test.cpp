/*
 * Checks RenderTex against a real node process with KaTeX: inline and display output, a parse
 * error, eight threads at once, and the refusal after StopKatex. The calls pass no handle and so
 * share the renderer's state, which is why they stand in one test with StartKatex first and
 * StopKatex last.
 */
#include "md/katex_render.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "md/md_stop.h"

namespace prsloom {

namespace {

// Debian's katex and node, or a skip that says why (a failure in CI).
bool HaveKatex() {
  if (std::system("node -e \"require('/usr/share/nodejs/katex')\" >/dev/null 2>&1") == 0) {
    return true;
  }
  const char* ci = std::getenv("CI");
  // ADD_FAILURE records a failure without leaving the function, so the caller still gets false and
  // stops there, but under CI the test counts as failed.
  if (ci != nullptr && std::string(ci) == "true") ADD_FAILURE() << "node or katex is missing";
  return false;
}

TEST(RenderTex, OneProcessRendersEveryFormulaAndNamesErrors) {
  if (!HaveKatex()) GTEST_SKIP() << "node or Debian's katex is missing";
  EXPECT_FALSE(StartKatex().empty());
  const KatexResult inline_ = RenderTex("E = mc^2", false);
  ASSERT_TRUE(inline_.Ok) << inline_.Error;
  EXPECT_EQ(0u, inline_.Html.find("<span class=\"katex\">"));
  EXPECT_NE(std::string::npos, inline_.Html.find("<annotation encoding=\"application/x-tex\">E = mc^2"));
  const KatexResult display = RenderTex("\\int_0^1 x^2\\,dx", true);
  ASSERT_TRUE(display.Ok);
  EXPECT_NE(std::string::npos, display.Html.find("katex-display"));
  const KatexResult bad = RenderTex("\\frac{", false);
  EXPECT_FALSE(bad.Ok);
  EXPECT_NE(std::string::npos, bad.Error.find("KaTeX parse error")) << bad.Error;
  // Non-ASCII and a long formula come back whole, from several threads at once.
  std::vector<std::thread> threads;
  std::vector<int> good(8);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      const std::string tex = "\\text{ü}" + std::string(5000, 'x') + std::to_string(t);
      const KatexResult r = RenderTex(tex, false);
      // The digit right before the closing tag shows that the end of the long formula arrived and
      // that the answer belongs to this thread. Threads write separate int elements, which is no
      // race, as the packed bits of a vector of bool would be.
      good[static_cast<std::size_t>(t)] =
          r.Ok && r.Html.find(std::to_string(t) + "</annotation>") != std::string::npos;
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(std::vector<int>(8, 1), good);
  StopKatex();
  EXPECT_THROW(RenderTex("x", false), MdStop);
}

}  // namespace

}  // namespace prsloom
