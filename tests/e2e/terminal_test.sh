#!/usr/bin/env bash
# terminal_test.sh PRSLOOM: with standard error on a real pseudo-terminal
# (made by script), explanations appear without PRSLOOM_EXPLAIN, and
# PRSLOOM_EXPLAIN=0 turns them off; the log and the exit status are the same
# either way. Exit 77 (skipped) without script, except in CI (CI=true).
set -eu
program=$(realpath "$1")
source "$(dirname "$0")/../companions/needs_tool.sh"
needs_tool script script -qec true /dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
printf 'title: On bees\r\n' >v.var
printf '%%v.var\r\n' >all.mak
printf 'Building all.mak ...\r\n Loading v.var ...\r\n Error in v.var on line 1\r\n' >want.log
unset PRSLOOM_EXPLAIN

# Runs prsloom under a terminal with its standard output in LOG; the
# terminal's bytes go to TYPESCRIPT. Prints the exit status.
on_terminal() {
  local log=$1 typescript=$2 status=0
  timeout 20 script -qec "'$program' >'$log'" "$typescript" </dev/null >/dev/null || status=$?
  echo "$status"
}

fail() {
  echo "terminal_test: $*"
  exit 1
}

status=$(on_terminal on.log on.txt)
[ "$status" = 1 ] || fail "exit status $status on a terminal, not 1"
cmp -s want.log on.log || fail "the log changed on a terminal"
grep -q 'v.var:1:6: error: this line is no definition' on.txt ||
  fail "no explanation on the terminal: $(cat -A on.txt)"
grep -q 'a definition is name=value' on.txt || fail "the explanation lacks its hint"

status=$(PRSLOOM_EXPLAIN=0 on_terminal off.log off.txt)
[ "$status" = 1 ] || fail "exit status $status with PRSLOOM_EXPLAIN=0, not 1"
cmp -s want.log off.log || fail "the log changed with PRSLOOM_EXPLAIN=0"
if grep -q 'error:' off.txt; then fail "PRSLOOM_EXPLAIN=0 still explains: $(cat -A off.txt)"; fi
echo "terminal_test: explanations on a terminal, none with PRSLOOM_EXPLAIN=0"
