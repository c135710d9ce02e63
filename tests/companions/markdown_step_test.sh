#!/usr/bin/env bash
# markdown_step_test.sh PRSLOOM WATCH [SERVE]: the prsloom-md step of the
# companions, with a stub prsloom-md (named by PRSLOOM_MD) that turns
# posts/*.md into posts/*.var and lists its inputs. prsloom-watch: a new post
# is converted and built; a post the stub refuses shows its error and prsloom
# does not run. prsloom-serve (when built): the same failure reaches an open
# event stream, and prsloom's explanation (standard error under
# PRSLOOM_EXPLAIN=1, here from a wrapper) comes with a failed build. Every
# wait is bounded. Exit 77 (skipped) without curl when prsloom-serve is to be
# checked, except in CI (CI=true).
set -eu
program=$(realpath "$1") watch=$(realpath "$2") serve=${3:+$(realpath "$3")}
source "$(dirname "$0")/needs_tool.sh"
[ -z "$serve" ] || needs_tool curl command -v curl
work=$(mktemp -d)
pids=()
reader=
finish() {
  if [ -n "$reader" ]; then
    kill "$reader" 2>/dev/null || true
    wait "$reader" 2>/dev/null || true
  fi
  for pid in "${pids[@]}"; do
    kill -TERM -- "-$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap finish EXIT
cd "$work"

cat >stub-md <<'STUB'
#!/bin/sh
# The stub: "@prsloom-md.args" converts every post, "--inputs @prsloom-md.args" lists them.
[ "$1" = --inputs ] && { ls posts/*.md; exit 0; }
for post in posts/*.md; do
  if grep -q BROKEN "$post"; then echo "$post: line 1: this post is broken" >&2; exit 1; fi
  printf 'title=%s\r\n' "$(cat "$post")" >"${post%.md}.var"
done
echo "converted"
STUB
cat >explaining-prsloom <<STUB
#!/bin/sh
[ "\$PRSLOOM_EXPLAIN" = 1 ] && echo "explained: the template names a variable no file defines" >&2
exec "$program" "\$@"
STUB
chmod +x stub-md explaining-prsloom

mkdir site && cd site
mkdir posts
printf -- '--posts posts\r\n' >prsloom-md.args
printf 'one' >posts/one.md
ls posts/*.md >/dev/null
printf '@post=posts.lst#post.mak\r\n' >all.mak
printf 'one\r\ntwo\r\n' >posts.lst
printf '%%posts/^post^.var\r\n~post.tpl>^post^.html\r\n' >post.mak
printf '<h1>^title^</h1>' >post.tpl
printf 'placeholder' >posts/two.var  # so that the first build can run

# Waits up to a minute, a bound that only a hang reaches, for "$@" to succeed.
wait_for() {
  local tries=0
  until "$@"; do
    tries=$((tries + 1))
    if [ "$tries" -ge 1200 ]; then
      echo "gave up waiting for: $*"; echo "--- output:"; cat ../out.log; echo "--- errors:"; cat ../err.log
      exit 1
    fi
    sleep 0.05
  done
}
count() { grep -c -- "$1" "$2" || true; }
page_is() { [ "$(cat "$1" 2>/dev/null)" = "$2" ]; }
printf 'title=two\r\n' >posts/two.var

PRSLOOM=$program PRSLOOM_MD=$work/stub-md setsid "$watch" >../out.log 2>../err.log </dev/null &
pids+=($!)
wait_for page_is one.html '<h1>one</h1>'
wait_for grep -q '^converted$' ../out.log
# The page is written before the run ends and the watcher says what it watches.
wait_for grep -q 'prsloom-watch: watching' ../out.log
# prsloom-md.args, all.mak, posts.lst, post.mak, post.tpl, posts/one.var, posts/two.var, posts/one.md
grep -q 'prsloom-watch: watching 8 files' ../out.log

watching() { [ "$(count 'prsloom-watch: watching' ../out.log)" -ge "$1" ]; }
printf 'two' >posts/two.md
wait_for page_is two.html '<h1>two</h1>'
wait_for watching 2
grep -q 'prsloom-watch: posts/two.md changed' ../out.log

printf 'BROKEN' >posts/one.md
wait_for watching 3
wait_for grep -q '^prsloom-watch: posts/one.md: line 1: this post is broken$' ../err.log
[ "$(count '^Done\.' ../out.log)" -eq 2 ] || { echo "prsloom ran after prsloom-md failed"; exit 1; }
printf 'mended' >posts/one.md
wait_for page_is one.html '<h1>mended</h1>'
kill -TERM -- "-${pids[0]}"
wait "${pids[0]}" || true
pids=()

# A post that fails at the very first build is watched all the same. The
# logs of the run before go first, as for the server below: the new
# watcher's redirection is made in its own process, and until then its
# "watching" and its error would be read from the old logs.
printf 'BROKEN' >posts/one.md
rm -f ../out.log ../err.log
PRSLOOM=$program PRSLOOM_MD=$work/stub-md setsid "$watch" >../out.log 2>../err.log </dev/null &
pids+=($!)
wait_for grep -q 'prsloom-watch: watching' ../out.log
wait_for grep -q 'this post is broken' ../err.log
printf 'first again' >posts/one.md
wait_for page_is one.html '<h1>first again</h1>'
kill -TERM -- "-${pids[0]}"
wait "${pids[0]}" || true
pids=()

[ -n "$serve" ] || { echo "prsloom-watch ran prsloom-md as it should; no prsloom-serve to check"; exit 0; }
# The watcher's lines go first: the server's redirection is made in its own
# process, which may come after the first look for "watching".
rm -f ../out.log ../err.log
PRSLOOM=$work/explaining-prsloom PRSLOOM_MD=$work/stub-md setsid "$serve" --port 0 >../out.log 2>../err.log </dev/null &
pids+=($!)
wait_for grep -q watching ../out.log
base=$(head -n 1 ../out.log)
base=${base%/one.html}
# The stream stays open until the end; its bound only ends a hang.
curl -s -N --max-time 300 -D ../events.head "$base/__prsloom/events?after=2" >../events &
reader=$!
wait_for grep -qs '^HTTP/1.1 200' ../events.head
printf 'BROKEN' >posts/two.md
wait_for grep -q 'data: posts/two.md: line 1: this post is broken' ../events
printf 'two' >posts/two.md
wait_for grep -q 'event: reload' ../events
printf '<h1>^title^ ^nothing^</h1>' >post.tpl
wait_for grep -q 'data: explained: the template names a variable no file defines' ../events
grep -q 'data: post.tpl: Undeclared var (nothing)' ../events
wait_for grep -q '^explained: the template names a variable no file defines$' ../err.log
kill "$reader" 2>/dev/null || true
wait "$reader" 2>/dev/null || true
reader=
echo "both companions ran prsloom-md as they should"
