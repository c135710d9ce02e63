#!/usr/bin/env bash
# The tests of the companions that run threads or serve many clients at once
# (prsloom-md, prsloom-serve), with the programs and the tests built under the
# thread sanitizer: a data race fails the run. The image tests are left out:
# libvips and the libraries under it are not built with the sanitizer, whose
# reports on them are about locks it cannot see (docs/reliability.md). So are
# the round trips against the Markdown library's own program and the hostile
# Markdown cases: one post at a time through one worker, no thread of ours in
# them, and about three minutes of the step on two cores; the default and
# asan trees run them.
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/lib.sh

seed_test_costs build/tsan
cmake --workflow --preset tsan
