#!/usr/bin/env bash
# The unit and end-to-end tests again, with the program and the tests built
# under the address and undefined-behaviour sanitizers. Then the normal
# build's unit tests and the example site's run under valgrind, which take
# seconds; the end-to-end suite under valgrind takes minutes and is run by
# hand (docs/reliability.md).
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/lib.sh

seed_test_costs build/asan
cmake --workflow --preset asan

ensure_packages valgrind
vg=(valgrind --error-exitcode=99 --leak-check=full -q)
build=${PRSLOOM_CI_BUILD:-build/default}
# Under valgrind a failed allocation aborts instead of throwing, so the test
# of running out of memory cannot run there.
"${vg[@]}" "$build/tests/unit_tests" --gtest_brief=1 \
  --gtest_filter=-RunTest.RunProgramOutOfMemoryEndsTheRun
site=$(mktemp -d "${TMPDIR:-/tmp}/prsloom-ci-valgrind-XXXXXX")
cp -r examples/site/. "$site"
program=$(realpath "$build/prsloom")
(cd "$site" && "${vg[@]}" "$program" /c1 >/dev/null)
rm -rf "$site"
echo "valgrind: unit tests and the example run clean"
