#!/usr/bin/env bash
# The tests of the companions that run threads or serve many clients at once
# (prsloom-md, prsloom-serve), with the programs and the tests built under the
# thread sanitizer: a data race fails the run.
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/lib.sh

seed_test_costs build/tsan
cmake --workflow --preset tsan
