#!/usr/bin/env bash
# site_test.sh CASE BIN VERSION EXAMPLES: runs one case of prsloom-site's
# table in a fresh temporary folder. BIN holds the built programs; prsloom-md
# may be missing there (no cmark-gfm), and then a case that needs it is
# skipped, except in CI. Every wait is bounded; a watcher is ended at the end.
set -eu
case_name=$1 bin=$(realpath "$2") version=$3 examples=$(realpath "$4")
here=$(dirname "$(realpath "$0")")
source "$here/needs_tool.sh"
export PATH="$bin:$PATH"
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

fail() {
  echo "FAILED: $*"
  exit 1
}
# expect_status N COMMAND...: runs COMMAND with its output in out.log and err.log.
expect_status() {
  local want=$1 got=0
  shift
  "$@" >out.log 2>err.log || got=$?
  if [ "$got" != "$want" ]; then
    echo "--- stdout:"; cat out.log; echo "--- stderr:"; cat err.log
    fail "$* ended with $got, not $want"
  fi
}
same_text() { # WANT FILE
  if [ "$1" != "$(cat "$2")" ]; then
    echo "--- want:"; echo "$1"; echo "--- got:"; cat "$2"
    fail "$2 differs"
  fi
}
needs_md() { needs_tool "prsloom-md (cmark-gfm)" test -x "$bin/prsloom-md"; }
# A site of one page, built by the script PAGES (lines of a build script).
small_site() {
  mkdir -p site/out site/static
  cd site
  printf '<p>a</p>' >page.tpl
  printf '%s\r\n' "$@" >all.mak
}
no_summary_line() { grep -q '^built: ' out.log && fail "a failed build printed its summary" || true; }

case_new_small_site_builds_and_checks() {
  expect_status 0 prsloom-site new fresh
  cd fresh
  [ -f README.md ] && [ -d static ] && [ -d out ] || fail "new made no README, static/ or out/"
  expect_status 0 prsloom-site build
  grep -q '^prsloom: 4 pages made$' out.log || fail "$(cat out.log)"
  grep -q '^built: 4 pages made, 0 files copied, 0 files removed in [0-9]* ms$' out.log || fail "$(cat out.log)"
  expect_status 0 prsloom-site check --orphans
  same_text "checked: 3 pages, 14 local links, no error" out.log
}

case_new_blog_builds_and_checks() {
  needs_md
  mkdir empty
  expect_status 0 prsloom-site new empty --blog
  cd empty
  expect_status 0 prsloom-site build --clean
  [ "$(head -1 out.log)" = "markdown: prsloom-md @prsloom-md.args" ] || fail "$(cat out.log)"
  [ -f out/index.html ] && [ -f out/feed.xml ] || fail "the blog has no index or feed"
  expect_status 0 prsloom-site check --orphans
  grep -q '^checked: [0-9]* pages, [0-9]* local links, no error$' out.log || fail "$(cat out.log)"
}

case_new_refuses_a_folder_with_files() {
  mkdir taken && echo mine >taken/notes.txt
  expect_status 1 prsloom-site new taken
  grep -q 'taken is not empty' err.log || fail "$(cat err.log)"
  [ "$(ls -A taken)" = notes.txt ] || fail "new wrote into a folder that was not empty"
  expect_status 1 prsloom-site new taken/notes.txt --blog
}

case_static_files_arrive_byte_for_byte() {
  small_site '~page.tpl>out/index.html'
  mkdir -p static/css static/js
  # What prsloom would read as references, and bytes that must not be touched.
  printf 'a[href^="http"] { content: "~"; }\r\n' >static/css/site.css
  printf 'x = a ^ b; y = ~c;\n\0\x1a\xff\r' >static/js/lib.js
  printf 'hidden' >static/.editor-state
  expect_status 0 prsloom-site build
  grep -q '^static: 2 files copied from static to out, 0 unchanged$' out.log || fail "$(cat out.log)"
  cmp static/css/site.css out/css/site.css && cmp static/js/lib.js out/js/lib.js
  [ ! -e out/.editor-state ] || fail "a hidden file of static/ was copied"
  # Bytes already in place are not written again; changed ones are.
  before=$(stat -c %i out/css/site.css)
  printf 'changed' >static/js/lib.js
  expect_status 0 prsloom-site build
  grep -q '^static: 1 file copied from static to out, 1 unchanged$' out.log || fail "$(cat out.log)"
  [ "$(stat -c %i out/css/site.css)" = "$before" ] || fail "an unchanged file was rewritten"
  cmp static/js/lib.js out/js/lib.js
}

case_static_file_that_a_page_writes_is_an_error() {
  small_site '~page.tpl>out/index.html'
  printf 'static' >static/index.html
  expect_status 1 prsloom-site build
  grep -q 'static/index.html: out/index.html is a page of the build too' err.log || fail "$(cat err.log)"
  same_text '<p>a</p>' out/index.html
  no_summary_line
  # Nor is a file written through a link that leaves the output folder.
  rm static/index.html
  mkdir -p ../elsewhere static/js && printf 'js' >static/js/app.js
  ln -s ../../elsewhere out/js
  expect_status 1 prsloom-site build
  grep -q 'out/js is a symbolic link' err.log || fail "$(cat err.log)"
  [ -z "$(ls -A ../elsewhere)" ] || fail "a static file was written through a link"
}

case_clean_removes_only_what_the_build_no_longer_makes() {
  small_site '~page.tpl>out/index.html' '~page.tpl>out/old/stale.html'
  mkdir out/old
  printf 'body{}' >static/site.css
  expect_status 0 prsloom-site build
  printf '~page.tpl>out/index.html\r\n' >all.mak
  : >out/.keep
  # Beyond links in the output folder: a folder and a file outside it.
  mkdir -p ../outside/deep && printf 'keep' >../outside/deep/file.txt && printf 'keep' >../outside/one.txt
  ln -s ../../outside out/folder-link
  ln -s ../../outside/one.txt out/file-link
  expect_status 0 prsloom-site build --clean --dry-run
  grep -q '^clean: would remove out/old/stale.html$' out.log || fail "$(cat out.log)"
  grep -q '^clean: 3 files to remove from out$' out.log || fail "$(cat out.log)"
  [ -f out/old/stale.html ] || fail "a dry run removed a file"
  expect_status 0 prsloom-site build --clean
  grep -q '^built: 1 page made, 0 files copied, 3 files removed in [0-9]* ms$' out.log || fail "$(cat out.log)"
  [ ! -e out/old ] || fail "the stale page or its emptied folder is still there"
  [ ! -L out/folder-link ] && [ ! -L out/file-link ] || fail "a link that the build did not make stayed"
  [ -f out/index.html ] && [ -f out/site.css ] && [ -f out/.keep ] || fail "clean removed a page, a static file or .keep"
  [ "$(cat ../outside/deep/file.txt ../outside/one.txt)" = keepkeep ] || fail "clean reached outside the output folder"
}

case_folders_that_would_lose_files_are_refused() {
  small_site '~page.tpl>out/index.html'
  printf 'keep' >static/a.css
  local out
  for out in . .. "$work"; do
    expect_status 1 prsloom-site build --clean --out "$out"
    grep -q -- '--clean needs an output folder inside the site' err.log || fail "--out $out: $(cat err.log)"
  done
  expect_status 1 prsloom-site build --out static/copy
  grep -q 'must not hold one another' err.log || fail "$(cat err.log)"
  [ "$(ls -A static)" = a.css ] && [ -f all.mak ] && [ -f page.tpl ] || fail "a refused build touched the site"
}

case_check_finds_planted_faults() {
  small_site '~a.tpl>out/index.html' '~b.tpl>out/b.html' '~b.tpl>out/b.html' '~c.tpl>out/lonely.html'
  printf '<html>\n<body>\n  <a href="b.html#intro">b</a> <a href="missing.html">x</a>\n' >a.tpl
  printf '  <img src="img/logo.png" srcset="logo.png 1x, img/big.png 2x">\n' >>a.tpl
  printf '  <a href="#nope">n</a> <a href="https://example.com/gone">e</a> <a href="b.html#top">t</a>\n' >>a.tpl
  printf '<h1 id="main">B</h1><a href="index.html#main">h</a><div style="background: url(\x27bg.png\x27)"></div>\n' >b.tpl
  printf '<p>alone</p>' >c.tpl
  printf 'x' >static/logo.png
  printf 'a[href^="http"] { background: url(../img/ext.png) }\n@import "base.css";\n' >static/site.css
  printf '' >static/base.css
  expect_status 0 prsloom-site build
  expect_status 1 prsloom-site check --orphans
  same_text '.prsloom-site.log:6:9: error: two pages of the run wrote out/b.html (first on line 4)
out/b.html:1:30: error: "index.html#main" names no id of out/index.html
out/b.html:1:81: error: "bg.png" names no file of the output (out/bg.png)
out/index.html:3:12: error: "b.html#intro" names no id of out/b.html
out/index.html:3:41: error: "missing.html" names no file of the output (out/missing.html)
out/index.html:4:13: error: "img/logo.png" names no file of the output (out/img/logo.png)
out/index.html:4:48: error: "img/big.png" names no file of the output (out/img/big.png)
out/index.html:5:12: error: "#nope" names no id of this page
out/lonely.html:1:1: error: no other page links to this page
out/site.css:1:35: error: "../img/ext.png" leaves the output folder out
prsloom-site: 10 errors in 3 pages, 11 local links' err.log
  # Without --orphans a page that nothing links to is no error.
  expect_status 1 prsloom-site check
  grep -q lonely err.log && fail "an orphan was reported without --orphans" || true
}

case_check_passes_on_the_examples() {
  cp -r "$examples/site" site && cd site
  expect_status 0 prsloom-site build --clean -- /c1
  expect_status 0 prsloom-site check --orphans
  cd .. && needs_md
  cp -r "$examples/blog" blog && cd blog
  expect_status 0 prsloom-site build --clean
  expect_status 0 prsloom-site check --orphans
}

case_check_needs_a_build() {
  expect_status 1 prsloom-site check
  grep -q 'output folder out is not there' err.log || fail "$(cat err.log)"
  mkdir out
  expect_status 1 prsloom-site check
  grep -q 'no .prsloom-site.log here: run prsloom-site build first' err.log || fail "$(cat err.log)"
}

case_every_companion_answers_help_and_version() {
  local program
  for program in prsloom-site prsloom-watch prsloom-serve prsloom-md; do
    if [ ! -x "$bin/$program" ]; then
      [ "${CI:-}" = true ] && fail "$program was not built"
      continue
    fi
    for help in --help -h; do
      # A server or a build would write here or not end at once.
      expect_status 0 timeout 10 "$program" "$help"
      grep -qi '^usage: ' out.log || fail "$program $help printed: $(cat out.log)"
    done
    expect_status 0 timeout 10 "$program" --version
    grep -q "^$program $version\b" out.log || fail "$program --version printed: $(cat out.log)"
    [ -z "$(ls -A | grep -v '^\(out\|err\)\.log$')" ] || fail "$program --help or --version wrote a file"
  done
}

case_watch_copies_a_changed_static_file() {
  small_site '~page.tpl>out/index.html'
  printf 'first' >static/app.js
  PRSLOOM=$bin/prsloom setsid prsloom-site watch --quiet >watch.log 2>watch.err </dev/null &
  watcher=$!
  local tries=0
  until [ "$(cat out/app.js 2>/dev/null)" = first ]; do
    tries=$((tries + 1)); [ $tries -lt 1200 ] || fail "no first build: $(cat watch.log watch.err)"; sleep 0.05
  done
  # The watch starts after the build; a change made before it would be seen too.
  sleep 0.2
  printf 'second' >static/app.js
  mkdir static/new && printf 'new' >static/new/file.txt
  tries=0
  until [ "$(cat out/app.js 2>/dev/null)" = second ] && [ -f out/new/file.txt ]; do
    tries=$((tries + 1)); [ $tries -lt 1200 ] || fail "the change was not copied: $(cat watch.log watch.err)"; sleep 0.05
  done
  grep -q '^prsloom-watch: static/app.js changed$\|^prsloom-watch: static/new changed$' watch.log || fail "$(cat watch.log)"
  grep -q '^Done\.' watch.log && fail "--quiet showed the log" || true
}

"case_$case_name"
