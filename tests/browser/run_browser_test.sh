#!/usr/bin/env bash
# run_browser_test.sh TEST.mjs ARGS...: one of the browser tests in this
# folder, given absolute paths, when node, the npm packages (npm ci in
# tests/browser) and Debian's chromium are there; else exit 77 (skipped),
# except in CI (CI=true), where it fails.
set -eu
here=$(dirname "$(realpath "$0")")
source "$here/../companions/needs_tool.sh"
needs_tool node command -v node
needs_tool "playwright-core (npm ci in tests/browser)" test -f "$here/node_modules/playwright-core/package.json"
needs_tool chromium command -v chromium
script=$1
shift
exec node "$here/$script" "$@"
