#!/usr/bin/env bash
# watch_test.sh PRSLOOM WATCH: starts prsloom-watch on a small site, changes
# a template that the log named, and sees the page built again; a change to a
# file beside it that the log did not name starts no run. Every wait is
# bounded; the watcher is ended at the end.
set -eu
program=$(realpath "$1") watch=$(realpath "$2")
source "$(dirname "$(realpath "$0")")/work_folder.sh"

# A folder and a name with blanks, a script that includes another, CR LF lines.
mkdir 'sub dir'
printf '#sub dir/pages.mak\r\n' >all.mak
printf '; the one page\r\n~sub dir/page one.tpl>index.html\r\n' >'sub dir/pages.mak'
printf 'first' >'sub dir/page one.tpl'
printf 'notes' >'sub dir/notes.txt'

# Waits up to a minute, a bound that only a hang reaches, for "$@" to succeed.
wait_for() {
  local tries=0
  until "$@"; do
    tries=$((tries + 1))
    if [ "$tries" -ge 1200 ]; then
      echo "gave up waiting for: $*"
      echo "--- watcher output:"; cat out.log; echo "--- watcher errors:"; cat err.log
      exit 1
    fi
    sleep 0.05
  done
}
count() { grep -c -- "$1" out.log || true; }
page_is() { [ "$(cat index.html 2>/dev/null)" = "$1" ]; }
watching() { [ "$(count 'prsloom-watch: watching')" -ge "$1" ]; }

# Its own process group, so that the end takes the watcher's children too.
mkdir tmp
PRSLOOM=$program TMPDIR=$work/tmp setsid "$watch" >out.log 2>err.log </dev/null &
watcher=$!
wait_for watching 1
page_is first
grep -q 'prsloom-watch: watching 3 files' out.log

printf 'changed' >>'sub dir/notes.txt'
printf 'second' >'sub dir/page one.tpl'
wait_for page_is second
wait_for watching 2
if grep -q 'notes.txt changed' out.log; then
  echo "a file that the log did not name started a run"
  exit 1
fi
[ "$(count '^Done\.')" -eq 2 ]
grep -q '^prsloom-watch: sub dir/page one.tpl changed$' out.log

kill -TERM -- "-$watcher"
wait "$watcher" || true
watcher=
[ -z "$(ls -A tmp)" ] || { echo "the watcher left its temporary files"; exit 1; }
[ ! -s err.log ] || { echo "--- watcher errors:"; cat err.log; exit 1; }
