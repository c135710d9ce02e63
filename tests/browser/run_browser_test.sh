#!/usr/bin/env bash
# run_browser_test.sh PRSLOOM SERVE EXAMPLE OUTDIR: the browser test, when
# node, the npm packages (npm ci in tests/browser) and Debian's chromium are
# there; else exit 77 (skipped), except in CI (CI=true), where it fails.
set -eu
here=$(dirname "$(realpath "$0")")
source "$here/../companions/needs_tool.sh"
needs_tool node command -v node
needs_tool "playwright-core (npm ci in tests/browser)" test -f "$here/node_modules/playwright-core/package.json"
needs_tool chromium command -v chromium
exec node "$here/serve_reload.test.mjs" "$(realpath "$1")" "$(realpath "$2")" "$(realpath "$3")" "$4"
