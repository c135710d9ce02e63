# Sourced by the companions' shell tests: a fresh temporary folder, made the
# current one and removed at the end; a watcher the test starts in a process
# group of its own (its leader's id in `watcher`) is ended first, however the
# test ends.
work=$(mktemp -d)
watcher=
finish() {
  if [ -n "$watcher" ]; then
    kill -TERM -- "-$watcher" 2>/dev/null || true
    wait "$watcher" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap finish EXIT
cd "$work"
