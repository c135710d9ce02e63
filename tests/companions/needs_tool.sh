# Sourced by the companion tests. needs_tool WHAT COMMAND...: when COMMAND
# fails, the tool WHAT is missing: the test is skipped (exit 77), except in CI
# (CI=true), which installs every such tool, where it fails.
needs_tool() {
  local what=$1
  shift
  "$@" >/dev/null 2>&1 && return 0
  if [ "${CI:-}" = true ]; then
    echo "$what is missing, and CI must run this test (.ci/run installs it)"
    exit 1
  fi
  echo "$what is missing; skipped"
  exit 77
}
