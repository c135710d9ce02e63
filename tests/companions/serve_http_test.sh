#!/usr/bin/env bash
# serve_http_test.sh PRSLOOM SERVE EXAMPLE: starts prsloom-serve on a copy of
# the example site on a free loopback port and checks it with curl: every page
# is the file's bytes plus the reload script, content types, 404, HEAD,
# conditional GET, ranges, every traversal form, the refusal of other methods;
# then hostile clients (hostile_clients.py: oversized and malformed heads,
# idle, slow and non-reading clients (of a large file, and of a 2 MiB page),
# connections past the cap, Range headers, foreign Host names, dotted names,
# a folder swapped for a link during requests, a thousand reload streams)
# that must not stop, hold or mislead it, nor get a byte from outside the
# root; a rebuild that reaches an event stream; a second server on the same
# port; and SIGTERM, which ends it with status 143. Exit 77 (skipped) without
# curl or python3, except in CI (CI=true).
set -eu
program=$(realpath "$1") serve=$(realpath "$2") example=$(realpath "$3")
here=$(dirname "$(realpath "$0")")
source "$here/needs_tool.sh"
needs_tool curl command -v curl
needs_tool python3 command -v python3
work=$(mktemp -d)
server=
reader=
finish() {
  [ -z "$reader" ] || kill "$reader" 2>/dev/null || true
  if [ -n "$server" ]; then
    kill -TERM "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap finish EXIT
# Waits up to a minute, a bound that only a hang reaches, for "$@" to succeed.
wait_for() {
  local tries=0
  until "$@"; do
    tries=$((tries + 1))
    [ "$tries" -lt 1200 ] || return 1
    sleep 0.05
  done
}
# Starts an event stream reader in the background (its pid in $reader) and
# waits until the server has answered it: from then on it holds the stream.
open_stream() {  # open_stream QUERY OUTPUT
  rm -f "$work/stream.head"
  curl -s -N --max-time 300 -D "$work/stream.head" "$base/__prsloom/events?$1" >"$2" &
  reader=$!
  wait_for grep -qs '^HTTP/1.1 200' "$work/stream.head" ||
    { echo "FAILED: no answer to the event stream ?$1"; failures=$((failures + 1)); }
}
failures=0
check() {  # check WHAT WANT GOT
  if [ "$2" != "$3" ]; then
    echo "FAILED: $1: wanted [$2], got [$3]"
    failures=$((failures + 1))
  fi
}

cp -r "$example/." "$work/site"
printf 'secret-7f3a9c' >"$work/secret.txt"
ln -s ../secret.txt "$work/site/leak.txt"
# Outside the root: a folder that a link inside may point to, and a folder
# that is swapped, during requests, for a link to it.
mkdir "$work/outside" "$work/site/swap" "$work/site/.git"
cp "$work/secret.txt" "$work/outside/data.txt"
ln -s ../outside "$work/site/linked"
printf 'inside' >"$work/site/swap/data.txt"
# Names that begin with a dot are not served.
printf 'dotted-secret' >"$work/site/.git/config"
printf 'dotted-secret' >"$work/site/.hidden.txt"
printf 'dotted-secret' >"$work/site/out/.env"
mkdir "$work/site/files"
for f in a.svg a.json a.woff2 feed.xml a.png a.js a.jpg a.ico; do printf 'x' >"$work/site/files/$f"; done
# A file too large to read whole is streamed: every byte value, 3 MB.
python3 -c 'import sys; sys.stdout.buffer.write(bytes(range(256)) * 12288)' >"$work/site/files/big.bin"
# An HTML page of 2 MiB, which gets the reload script like every page.
python3 -c 'import sys; sys.stdout.buffer.write(b"<html><body>" + b"<p>tea</p>" * 209714 + b"</body></html>")' \
  >"$work/site/files/big.html"
cd "$work/site"

PRSLOOM=$program "$serve" --port 0 /c1 >"$work/out.log" 2>"$work/err.log" &
server=$!
wait_for grep -q 'watching' "$work/out.log" || true
url=$(head -n 1 "$work/out.log")
case $url in
  http://127.0.0.1:*/out/index.html) ;;
  *) echo "the first line is not the URL of the first page: $url"; cat "$work/err.log"; exit 1 ;;
esac
base=${url%/out/index.html}
port=${base##*:}
get() { curl -s --max-time 60 --path-as-is "$@"; }
status_of() { get -o /dev/null -w '%{http_code}' "$@"; }

# The pages are the files' bytes with the script once before </body>.
strip_script() {
  python3 -c 'import re,sys; d=sys.stdin.buffer.read(); s=re.findall(rb"<script data-prsloom-serve>.*?</script>", d, re.S); print(len(s), file=sys.stderr); sys.stdout.buffer.write(d.replace(s[0], b"", 1) if s else d)'
}
for page in out/*.html; do
  get "$base/$page" >"$work/got"
  strip_script <"$work/got" >"$work/stripped" 2>"$work/scripts"
  check "$page without the script" "" "$(cmp "$page" "$work/stripped" 2>&1 || true)"
  check "$page holds the script once" 1 "$(cat "$work/scripts")"
  check "$page: the script is before </body>" 1 "$(grep -c '</script></body>' "$work/got" || true)"
  check "$page: Content-Length" "$(stat -c %s "$work/got")" \
    "$(get -I "$base/$page" | tr -d '\r' | sed -n 's/^Content-Length: //Ip')"
done
get "$base/out/site.css" >"$work/got"
check "the stylesheet is the file" "" "$(cmp out/site.css "$work/got" 2>&1 || true)"

# Content types by ending.
while read -r path type; do
  check "type of $path" "$type" "$(get -o /dev/null -w '%{content_type}' "$base/$path")"
done <<'TYPES'
out/index.html text/html
out/site.css text/css
files/a.js text/javascript
files/a.svg image/svg+xml
files/a.json application/json
files/a.woff2 font/woff2
files/feed.xml application/xml
files/a.png image/png
files/a.jpg image/jpeg
files/a.ico image/vnd.microsoft.icon
all.mak application/octet-stream
TYPES

# 404, HEAD, conditional GET, ranges, methods.
check "404" 404 "$(status_of "$base/out/none.html")"
check "404 is a small page" 1 "$(get "$base/out/none.html" | wc -c | awk '{ print ($1 < 2048) }')"
check "a folder without a slash is redirected" "301 $base/out/" \
  "$(get -o /dev/null -w '%{http_code} %{redirect_url}' "$base/out")"
head=$(get -I "$base/out/site.css" | tr -d '\r')
check "HEAD status" "HTTP/1.1 200 OK" "$(echo "$head" | head -n 1)"
check "HEAD length" "$(stat -c %s out/site.css)" "$(echo "$head" | sed -n 's/^Content-Length: //Ip')"
etag=$(echo "$head" | sed -n 's/^ETag: //Ip')
modified=$(echo "$head" | sed -n 's/^Last-Modified: //Ip')
check "If-None-Match" 304 "$(status_of -H "If-None-Match: $etag" "$base/out/site.css")"
check "If-None-Match of another" 200 "$(status_of -H 'If-None-Match: "other"' "$base/out/site.css")"
check "If-Modified-Since" 304 "$(status_of -H "If-Modified-Since: $modified" "$base/out/site.css")"
check "a range" "206 $(head -c 10 out/site.css)" "$(get -r 0-9 -w '%{http_code} ' -o "$work/part" "$base/out/site.css"; cat "$work/part")"
check "a suffix range" "$(tail -c 5 out/site.css)" "$(get -r -5 "$base/out/site.css")"
get "$base/files/big.bin" >"$work/big"
check "a streamed file" "" "$(cmp files/big.bin "$work/big" 2>&1 || true)"
get -r 1000000-1999999 "$base/files/big.bin" >"$work/big"
check "a range of a streamed file" "" \
  "$(tail -c +1000001 files/big.bin | head -c 1000000 | cmp - "$work/big" 2>&1 || true)"
for method in POST PUT DELETE OPTIONS; do
  check "$method" 405 "$(status_of -X "$method" "$base/out/site.css")"
done

# Every way out of the root, spelled as it reaches the server.
while read -r target; do
  check "traversal $target" 404 "$(status_of "$base$target")"
done <<'TARGETS'
/../secret.txt
/out/../../secret.txt
/%2e%2e/secret.txt
/%2E%2E/%2e%2e/secret.txt
/.%2e/secret.txt
/out%2f..%2f..%2fsecret.txt
/..%2fsecret.txt
/..\secret.txt
/..%5csecret.txt
/out/index.html%00
/out/index.html%00.css
/leak.txt
/./leak.txt
/linked/data.txt
/linked/../secret.txt
TARGETS
check "an absolute URL" 404 \
  "$(status_of --request-target "http://127.0.0.1:$port/out/index.html" "$base/")"
check "a request for /" 404 "$(status_of "$base/")"
if grep -rq secret "$work/got" "$work/part"; then echo "FAILED: the secret was served"; failures=$((failures + 1)); fi

# Hostile clients, each bounded by the helper: they must not stop, hold or
# mislead the server, and a normal GET must be answered during each.
for kind in big-headers idle slow at-cap non-reading html-hoard range-crash ranges host swap strict streams; do
  timeout 60 python3 "$here/hostile_clients.py" 127.0.0.1 "$port" "$work/site" "$server" "$kind" ||
    { echo "FAILED: $kind"; failures=$((failures + 1)); }
done

# A change to a template reaches an open event stream as a reload, and the
# page is built again.
open_stream after=2 "$work/events"
sed -i 's/<main>/<main><p>edited<\/p>/' header.tpl 2>/dev/null || printf '<p>edited</p>' >>header.tpl
wait_for grep -q 'event: reload' "$work/events" || true
check "an event stream sees the reload" 1 "$(grep -c 'event: reload' "$work/events" || true)"
check "the page is built again" 1 "$(get "$base/out/index.html" | grep -c '<p>edited</p>' || true)"
kill "$reader" 2>/dev/null || true
wait "$reader" 2>/dev/null || true

# A second server on the same port: one clear error.
set +e
PRSLOOM=$program timeout 60 "$serve" --port "$port" /c1 >"$work/second.out" 2>"$work/second.err"
second=$?
set -e
check "a port in use: status" 1 "$second"
check "a port in use: the message" 1 "$(grep -c "port $port .*--port" "$work/second.err" || true)"

# SIGTERM ends the server with status 143 (128 + 15), an open event stream with it.
open_stream after=999 /dev/null
kill -TERM "$server"
set +e
timeout 60 tail --pid="$server" -f /dev/null
wait "$server"
status=$?
wait "$reader"
set -e
server= reader=
check "SIGTERM: exit status" 143 "$status"

# Two signals: the second ends it at once.
PRSLOOM=$program "$serve" --port 0 /c1 >"$work/third.out" 2>&1 &
third=$!
wait_for grep -q watching "$work/third.out" || true
kill -INT "$third"; kill -INT "$third"
set +e
timeout 60 tail --pid="$third" -f /dev/null
wait "$third"
status=$?
set -e
check "two signals: exit status" 130 "$status"
check "nothing on standard error" "" "$(cat "$work/err.log")"
if [ "$failures" -ne 0 ]; then
  echo "--- server output:"; cat "$work/out.log"
  exit 1
fi
echo "prsloom-serve answered every check"
