#!/usr/bin/env bash
# lost_save_test.sh PRSLOOM WATCH: prsloom-watch on a small site while a
# writer saves a source 20 times, each save right after a build has begun:
# half of them as prsloom starts, which may or may not read the new bytes,
# half after prsloom has read the file and before the watcher has looked at
# it again, the window in which a save used to be lost. Every save must
# reach the page. prsloom runs through a wrapper that marks when it starts
# and when it has read, and holds that window open for 50 ms.
# Every wait is bounded; the watcher is ended at the end.
set -eu
program=$(realpath "$1") watch=$(realpath "$2")
source "$(dirname "$(realpath "$0")")/work_folder.sh"

cat >marking-prsloom <<STUB
#!/bin/sh
echo >>"$work/started"
"$program" "\$@"
status=\$?
echo >>"$work/read"
sleep 0.05
exit \$status
STUB
chmod +x marking-prsloom
: >started
: >read

mkdir site && cd site
printf '%%value.var\r\n~page.tpl>page.html\r\n' >all.mak
printf '<p>^v^</p>' >page.tpl
printf 'v=0\r\n' >value.var

# Waits up to 10 s, a bound that only a lost save or a hang reaches.
wait_for() {
  local tries=0
  until "$@"; do
    tries=$((tries + 1))
    if [ "$tries" -ge 2000 ]; then
      echo "gave up waiting for: $*"
      echo "--- page: $(cat page.html 2>/dev/null)"
      echo "--- watcher output:"; cat ../out.log; echo "--- watcher errors:"; cat ../err.log
      exit 1
    fi
    sleep 0.005
  done
}
lines() { wc -l <"$1"; }
at_least() { [ "$(lines "$1")" -ge "$2" ]; }
page_is() { [ "$(cat page.html 2>/dev/null)" = "<p>$1</p>" ]; }

# The watcher is idle: every build has ended and it is watching again.
idle() {
  [ "$(lines ../started)" -eq "$(lines ../read)" ] && tail -n 1 ../out.log | grep -q '^prsloom-watch: watching'
}

PRSLOOM=$work/marking-prsloom setsid "$watch" >../out.log 2>../err.log </dev/null &
watcher=$!
wait_for page_is 0
for save in $(seq 1 20); do
  wait_for idle
  # Odd saves come as soon as prsloom starts, even ones once it has read.
  if [ $((save % 2)) -eq 1 ]; then mark=../started; else mark=../read; fi
  begun=$(lines "$mark")
  printf 'v=before %d\r\n' "$save" >value.var  # starts the build
  wait_for at_least "$mark" $((begun + 1))
  printf 'v=%d\r\n' "$save" >value.var
  wait_for page_is "$save"
done
echo "prsloom-watch saw all 20 saves, each made right after a build began"
