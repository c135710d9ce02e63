#!/usr/bin/env bash
# serve_load.sh PRSLOOM SERVE [SECONDS [REPORT]]: 64 clients on loopback (wrk,
# 4 threads) fetch the example site's pages and stylesheet from prsloom-serve,
# then the same files from Python's plain static server (python3 -m
# http.server); prints requests per second and the 99th-percentile latency of
# each, and fails when prsloom-serve serves fewer requests per second than the
# plain server. Every run is bounded by SECONDS (default 10).
set -euo pipefail
program=$(realpath "$1") serve=$(realpath "$2") seconds=${3:-10} report=${4:-}
here=$(dirname "$(realpath "$0")")
for tool in wrk python3 curl; do
  command -v "$tool" >/dev/null || { echo "serve_load: $tool is missing (Debian: apt-get install $tool)"; exit 1; }
done
work=$(mktemp -d)
pids=()
finish() {
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap finish EXIT
cp -r "$here/../examples/site" "$work/site"
cat >"$work/pages.lua" <<'LUA'
local paths = {"/out/index.html", "/out/teas.html", "/out/visit.html", "/out/site.css"}
local i = 0
request = function()
  i = i % #paths + 1
  return wrk.format("GET", paths[i])
end
LUA

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
wait_for() { for _ in $(seq 200); do curl -sf -o /dev/null "$1" && return 0; sleep 0.05; done; echo "no answer from $1"; exit 1; }

# run NAME URL: one wrk run; prints "NAME requests/s p99" and keeps the figures.
run() {
  wrk -t4 -c64 -d"${seconds}s" --latency -s "$work/pages.lua" "$2" >"$work/$1.txt"
  local rate p99
  rate=$(awk '/^Requests\/sec:/ { print $2 }' "$work/$1.txt")
  p99=$(awk '$1 == "99%" { print $2 }' "$work/$1.txt")
  errors=$(grep -E 'Non-2xx|Socket errors' "$work/$1.txt" || true)
  printf '%-24s %12s req/s   p99 %8s   %s\n' "$1" "$rate" "$p99" "$errors"
  eval "rate_${1//[^a-z]/_}=$rate"
}

(cd "$work/site" && PRSLOOM=$program exec "$serve" --port 0 /c1 >"$work/serve.out" 2>&1) &
pids+=($!)
for _ in $(seq 200); do grep -q watching "$work/serve.out" 2>/dev/null && break; sleep 0.05; done
base=$(head -n 1 "$work/serve.out"); base=${base%/out/index.html}
wait_for "$base/out/site.css"

port=$(free_port)
(cd "$work/site" && exec python3 -m http.server --bind 127.0.0.1 "$port" >/dev/null 2>&1) &
pids+=($!)
wait_for "http://127.0.0.1:$port/out/site.css"

echo "64 clients, ${seconds} s each, on the example's three pages and stylesheet:"
{
  run prsloom-serve "$base"
  run python-http-server "http://127.0.0.1:$port"
} | tee "$work/figures"
[ -z "$report" ] || cp "$work/figures" "$report"
ours=$(awk '$1 == "prsloom-serve" { print $2 }' "$work/figures")
plain=$(awk '$1 == "python-http-server" { print $2 }' "$work/figures")
awk -v a="$ours" -v b="$plain" 'BEGIN { exit !(a >= b) }' ||
  { echo "prsloom-serve served fewer requests per second than the plain server"; exit 1; }
echo "prsloom-serve: $(awk -v a="$ours" -v b="$plain" 'BEGIN { printf "%.1f", a / b }') times the plain server's rate"
