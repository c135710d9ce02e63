#!/usr/bin/env bash
# recipes_test.sh PRSLOOM: the shell recipes of the manual's "Using it well":
# success is told by the exit status; `tail -n1 | grep -x Done.` never
# matches, since the log ends its lines with CR LF, while stripping the CR
# first does; and PRSLOOM_EXPLAIN=1 puts the explanation into a CI log.
set -u
program=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() {
  echo "recipes_test: $*"
  exit 1
}

printf 'title=Home\r\n' >site.var
printf '<h1>^title^</h1>\r\n' >page.tpl
printf '%%site.var\r\n~page.tpl>index.html\r\n' >all.mak

# A good run: status 0, and the last line is "Done." followed by CR LF.
"$program" >build.log 2>err.log
[ $? -eq 0 ] || fail "a good run did not exit with 0"
if tail -n1 build.log | grep -qx 'Done.'; then
  fail "grep -x Done. matched a line that ends with CR"
fi
tail -n1 build.log | tr -d '\r' | grep -qx 'Done.' || fail "the log does not end with Done."

# A failed run: status 1 and no "Done."; with PRSLOOM_EXPLAIN=1 the CI log
# gets the explanation on standard error, the log itself stays the same.
printf '%%site.var ; the values\r\n' >all.mak
"$program" >plain.log 2>plain.err
[ $? -eq 1 ] || fail "a failed run did not exit with 1"
[ ! -s plain.err ] || fail "standard error without PRSLOOM_EXPLAIN: $(cat plain.err)"
PRSLOOM_EXPLAIN=1 "$program" >explained.log 2>explained.err
[ $? -eq 1 ] || fail "a failed run with explanations did not exit with 1"
cmp -s plain.log explained.log || fail "explanations changed the log"
grep -q '^all.mak:1:2: error: the variable file "site.var ; the values" is not found$' \
  explained.err || fail "no explanation in the CI log: $(cat explained.err)"
echo "recipes_test: exit status, the CR LF log and PRSLOOM_EXPLAIN=1 hold as the manual says"
