// Entry of e2e_tests: e2e_tests [gtest flags] [PROGRAM [CASES [EXAMPLES]]].
// The fixture tests are registered here, before the tests run, from the
// folders as they are at start.
#include <gtest/gtest.h>

#include <cstdio>

#include "e2e_support.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);  // takes out the gtest flags
  prsloom::e2e::E2ePaths& paths = prsloom::e2e::Paths();
  if (argc > 1) paths.Program = argv[1];
  if (argc > 2) paths.Cases = argv[2];
  if (argc > 3) paths.Examples = argv[3];
  prsloom::e2e::RegisterFixtureTests();
  const int status = RUN_ALL_TESTS();
  // A filter that selects no test (a case folder renamed since ctest listed
  // it, say) must not pass as if that test had run.
  if (!GTEST_FLAG_GET(list_tests) && testing::UnitTest::GetInstance()->test_to_run_count() == 0) {
    std::fprintf(stderr, "e2e_tests: no test matches the filter\n");
    return 1;
  }
  return status;
}
