#!/usr/bin/env bash
# The unit and end-to-end tests again, with the program and the tests built
# under the address and undefined-behaviour sanitizers.
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake --workflow --preset asan
