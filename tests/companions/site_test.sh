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
source "$here/work_folder.sh"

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
  has_line 'prsloom-site: taken is not empty: a new site needs a new or empty folder' err.log
  [ "$(ls -A taken)" = notes.txt ] || fail "new wrote into a folder that was not empty"
  expect_status 1 prsloom-site new taken/notes.txt --blog
  has_line 'prsloom-site: taken/notes.txt is a file, not a folder' err.log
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
  # A folder in a static file's place is named, one line for each, and every file is tried.
  rm out/js && rm -r static/js && printf 'a' >static/a.css && printf 'b' >static/b.css &&
    printf 'c' >static/c.css && mkdir out/a.css out/c.css
  expect_status 1 prsloom-site build
  same_text 'prsloom-site: the build failed:
static/a.css: out/a.css is a folder
static/c.css: out/c.css is a folder' err.log
  cmp static/b.css out/b.css
}

case_clean_removes_only_what_the_build_no_longer_makes() {
  small_site '~page.tpl>out/index.html' '~page.tpl>out/old/stale.html'
  mkdir out/old
  printf 'body{}' >static/site.css
  expect_status 0 prsloom-site build
  printf '~page.tpl>out/index.html\r\n' >all.mak
  : >out/.keep
  expect_status 0 prsloom-site build --clean --dry-run
  same_text 'prsloom: 1 page made
static: 0 files copied from static to out, 1 unchanged
clean: would remove out/old/stale.html
clean: would remove 1 file from out' <(grep -v '^built: ' out.log)
  grep -q '^built: 1 page made, 0 files copied, would remove 1 file in [0-9]* ms$' out.log || fail "$(cat out.log)"
  [ -f out/old/stale.html ] || fail "a dry run removed a file"
  # Links in the output folder to a folder and a file outside it. A dry run
  # cannot take them away, so it stops before prsloom writes a page.
  mkdir -p ../outside/deep && printf 'keep' >../outside/deep/file.txt && printf 'keep' >../outside/one.txt
  ln -s ../../outside out/folder-link
  ln -s ../../outside/one.txt out/file-link
  expect_status 1 prsloom-site build --clean --dry-run
  grep -q '^out/file-link is a symbolic link to ../../outside/one.txt; pages are not written through links (--clean removes it)$' err.log || fail "$(cat err.log)"
  grep -q '^out/folder-link is a symbolic link to ../../outside;' err.log || fail "$(cat err.log)"
  expect_status 0 prsloom-site build --clean
  grep -q '^built: 1 page made, 0 files copied, 3 files removed in [0-9]* ms$' out.log || fail "$(cat out.log)"
  grep -q '^clean: removed out/folder-link$' out.log || fail "$(cat out.log)"
  [ ! -e out/old ] || fail "the stale page or its emptied folder is still there"
  [ ! -L out/folder-link ] && [ ! -L out/file-link ] || fail "a link that the build did not make stayed"
  [ -f out/index.html ] && [ -f out/site.css ] && [ -f out/.keep ] || fail "clean removed a page, a static file or .keep"
  [ "$(cat ../outside/deep/file.txt ../outside/one.txt)" = keepkeep ] || fail "clean reached outside the output folder"
}

# Every name, kind, link target and file's bytes under the work folder, less
# the logs of the commands that the case runs.
snapshot() {
  (cd "$work" && find . -name out.log -prune -o -name err.log -prune -o -printf '%y %p %l\n' | LC_ALL=C sort &&
    find . -type f ! -name out.log ! -name err.log -exec md5sum {} + | LC_ALL=C sort)
}

case_folders_that_would_lose_files_are_refused() {
  small_site '~page.tpl>out/index.html'
  printf 'keep' >static/a.css
  mkdir -p pages ../home/docs && printf 'thesis' >../home/docs/thesis.txt
  # why | setup in the site's folder | options | the sentence's telling part
  local cases=(
    "a link to the site|rm -r out; ln -s . out|--clean|output folder out is a symbolic link to .; pass --out-link"
    "that link, meant|rm -r out; ln -s . out|--clean --out-link|output folder out ($work/site) is the site's folder $work/site"
    "a link to home|rm -r out; ln -s ../home out|--clean --out-link|output folder out ($work/home) is the home folder $work/home"
    "the site's folder|:|--clean --out .|output folder . ($work/site) is the site's folder"
    "the folder above|:|--clean --out ..|output folder .. ($work) holds the site's folder $work/site"
    "an absolute spelling|:|--clean --out $work|output folder $work holds the site's folder"
    "static above|:|--static ..|output folder out ($work/site/out) and the static folder .. ($work) must not hold"
    "static a link to the site|mv static real-static; ln -s . static|--clean|and the static folder static ($work/site) must not hold"
    "out in static|:|--out static/copy|output folder static/copy ($work/site/static/copy) and the static folder static"
    "out in a source folder|:|--out pages/html|output folder pages/html ($work/site/pages/html) lies inside the source folder pages"
    "out a file|rm -r out; printf x >out|--out out|the output folder out: not a folder"
    "out in no folder|:|--out gone/out|the output folder gone/out is not there, nor the folder gone that would hold it"
  )
  local row why setup options want before
  for row in "${cases[@]}"; do
    IFS='|' read -r why setup options want <<<"$row"
    (eval "$setup")
    before=$(snapshot)
    # shellcheck disable=SC2086
    HOME=$work/home expect_status 1 prsloom-site build $options
    grep -qF -- "$want" err.log || fail "$why: $(cat err.log)"
    no_summary_line
    [ "$(snapshot)" = "$before" ] || fail "$why: a refused build touched a file"
    rm -rf out static && mkdir out && { [ -d real-static ] && mv real-static static || mkdir static; }
    printf 'keep' >static/a.css
  done
  # A deploy folder through a link, meant: its files are the output, cleaned under it alone.
  mkdir ../deploy && printf 'old' >../deploy/stale.html
  rm -r out && ln -s ../deploy out
  expect_status 0 prsloom-site build --clean --out-link
  grep -q '^clean: removed out/stale.html$' out.log || fail "$(cat out.log)"
  [ "$(ls ../deploy)" = "$(printf 'a.css\nindex.html')" ] || fail "the deploy folder holds: $(ls ../deploy)"
  [ -L out ] && [ -f ../home/docs/thesis.txt ] || fail "the link or a file outside went"
}

case_pages_never_go_through_links() {
  small_site '~page.tpl>out/index.html' '~page.tpl>out/teas.html' '~page.tpl>out/sub/pipe.html'
  mkdir -p out/sub ../outside
  printf 'precious' >../outside/victim.txt
  printf 'name=Teas\r\n' >site.var && cp site.var ../site.var
  ln -s ../../outside/victim.txt out/index.html
  ln site.var out/teas.html
  mkfifo out/sub/pipe.html
  # why | the line that names the entry in the way
  local wants=(
    "a link to a file outside|out/index.html is a symbolic link to ../../outside/victim.txt; pages are not written through links (--clean removes it)"
    "a source hard-linked into the output|out/teas.html is a file with 2 hard links (another is site.var); a page written there would change them all (--clean removes it)"
    "a pipe, which prsloom would wait on|out/sub/pipe.html is neither a file nor a folder; a page is never written into one (--clean removes it)"
  )
  expect_status 1 timeout 20 prsloom-site build
  local row why want
  for row in "${wants[@]}"; do
    IFS='|' read -r why want <<<"$row"
    grep -qxF -- "$want" err.log || fail "$why: $(cat err.log)"
  done
  no_summary_line
  same_text precious ../outside/victim.txt
  cmp site.var ../site.var
  # The clean takes each away as an entry, never what it points to.
  expect_status 0 timeout 20 prsloom-site build --clean
  grep -q '^clean: removed out/teas.html$' out.log || fail "$(cat out.log)"
  same_text precious ../outside/victim.txt
  cmp site.var ../site.var
  [ ! -L out/index.html ] && [ "$(stat -c %h out/teas.html)" = 1 ] && [ -f out/sub/pipe.html ] ||
    fail "a page is not a file of its own"
  same_text '<p>a</p>' out/teas.html
}

# Runs a command without the capabilities that let root read any folder, so
# that an unreadable folder is unreadable to the command too.
as_a_user() {
  if [ "$(id -u)" = 0 ]; then
    setpriv --inh-caps=-dac_override,-dac_read_search --bounding-set=-dac_override,-dac_read_search "$@"
  else
    "$@"
  fi
}

case_unreadable_folders_are_errors() {
  [ "$(id -u)" != 0 ] || needs_tool setpriv command -v setpriv
  small_site '~page.tpl>out/index.html'
  mkdir -p static/a static/b static/c
  printf 1 >static/a/1.css && printf 2 >static/b/2.css && printf 3 >static/c/3.css
  expect_status 0 prsloom-site build
  printf '4' >static/a/1.css
  chmod 000 static/b
  # why | what is made unreadable | the error line
  local cases=(
    "a folder of static files|static/b|static/b: Permission denied"
    "a folder of the output|out/c|out/c: Permission denied"
    "a static file|static/c/3.css|static/c/3.css: Permission denied"
  )
  chmod 755 static/b
  local row why what want
  for row in "${cases[@]}"; do
    IFS='|' read -r why what want <<<"$row"
    chmod 000 "$what"
    expect_status 1 as_a_user prsloom-site build --clean
    chmod u+rwx "$what"
    grep -qxF -- "$want" err.log || fail "$why: $(cat err.log)"
    no_summary_line
    [ -f out/b/2.css ] && [ -f out/c/3.css ] && [ -f out/index.html ] || fail "$why: the clean removed files"
  done
  expect_status 0 as_a_user prsloom-site build --clean
  same_text 4 out/a/1.css
}

# A folder of the output that cannot be read is named, and what lies in it is
# not called missing; the pages beside it are checked.
case_check_names_an_unreadable_folder() {
  [ "$(id -u)" != 0 ] || needs_tool setpriv command -v setpriv
  small_site '~a.tpl>out/index.html' '~b.tpl>out/hidden/page.html' '~b.tpl>out/seen/page.html'
  mkdir out/hidden out/seen
  printf '<a href="hidden/page.html">h</a><a href="seen/page.html">s</a><a href="gone.html">g</a>' >a.tpl
  printf '<a href="../index.html">i</a>' >b.tpl
  expect_status 0 prsloom-site build
  chmod 000 out/hidden
  expect_status 1 as_a_user prsloom-site check
  chmod 755 out/hidden
  same_text 'out/hidden: error: cannot be read (Permission denied): its files are not checked
out/index.html:1:72: error: "gone.html" names no file of the output (out/gone.html)
prsloom-site: 2 errors in 2 pages, 4 local links' err.log
}

case_any_legal_name_works() {
  small_site '~page.tpl>out/index.html'
  local long
  long=$(printf 'n%.0s' $(seq 251)).css
  mkdir static/deep && printf 'long' >"static/deep/$long"
  expect_status 0 prsloom-site build
  same_text long "out/deep/$long"
  expect_status 0 prsloom-site build
  grep -q '^static: 0 files copied from static to out, 1 unchanged$' out.log || fail "$(cat out.log)"
  # A page whose name holds an LF is read from the log as one name and kept;
  # one whose name holds CR LF cannot be told from two lines: nothing is removed.
  printf 'a\nb' >lf.txt
  printf 'lf=lf.txt\r\nname:=~lf~\r\n$crlf\r\nc\r\n$\r\n' >names.var
  printf '%%names.var\r\n~page.tpl>out/index.html\r\n~page.tpl>out/^name^.html\r\n' >all.mak
  printf 'stale' >out/stale.html
  expect_status 0 prsloom-site build --clean
  [ -f "out/a
b.html" ] && [ ! -e out/stale.html ] || fail "$(cat out.log)"
  grep -q '^prsloom: 2 pages made$' out.log || fail "$(cat out.log)"
  # A stale file whose name holds a line end is named on one line.
  printf 'stale' >"out/c
d.html"
  expect_status 0 prsloom-site build --clean --dry-run
  grep -qx 'clean: would remove out/c<0x0A>d.html' out.log || fail "$(cat out.log)"
  expect_status 0 prsloom-site build --clean
  grep -qx 'clean: removed out/c<0x0A>d.html' out.log || fail "$(cat out.log)"
  [ ! -e "out/c
d.html" ] || fail "the stale file was kept"
  printf '~page.tpl>out/^crlf^.html\r\n' >>all.mak
  printf 'stale' >out/stale.html
  expect_status 1 prsloom-site build --clean
  grep -q "^line 8 of prsloom's log is no line that prsloom writes; is there a name holding CR LF?" err.log || fail "$(cat err.log)"
  [ -f out/stale.html ] && [ -f "out/a
b.html" ] || fail "a clean on a log it could not read removed files"
}

case_a_killed_prsloom_is_named() {
  small_site '~page.tpl>out/index.html'
  printf '#!/bin/sh\nprintf "Building all.mak ...\\r\\n Loading tags/t18.var ...\\r\\n"\nkill -KILL $$\n' >fake-prsloom
  chmod +x fake-prsloom
  PRSLOOM=$PWD/fake-prsloom expect_status 1 prsloom-site build
  grep -qxF 'prsloom was killed by SIGKILL (Killed); the last line of its log: Loading tags/t18.var ...' err.log || fail "$(cat err.log)"
  no_summary_line
}

# A site whose all.mak is made of three parts, and a prsloom that notes
# each of its runs in runs.log before it runs.
parts_site() {
  small_site '; made in parts' '#a.mak' '#b.mak' '' '#c.mak'
  printf '<p>^name^</p>~inc~' >page.tpl
  printf 'included\r\n' >inc.tpl
  printf '%s\r\n' '%' '%one.var' '~page.tpl>out/a.html' >a.mak
  printf '%s\r\n' '; the items' '%' '@item=items.lst#item.mak' >b.mak
  printf '%s\r\n' '%^item^' '~page.tpl>out/^name^.html' >item.mak
  printf '%s\r\n' '%' '%two.var' '~page.tpl>out/c.html' >c.mak
  printf 'name=one\r\ninc=inc.tpl\r\n' >one.var
  printf 'name=two\r\ninc=inc.tpl\r\n' >two.var
  printf 'name=x1\r\ninc=inc.tpl\r\n' >x1.var
  printf 'name=x2\r\ninc=inc.tpl\r\n' >x2.var
  printf '%s\r\n' x1.var x2.var >items.lst
  printf '#!/bin/sh\necho "$*" >>runs.log\nexec "%s/prsloom" "$@"\n' "$bin" >noting-prsloom
  chmod +x noting-prsloom
  export PRSLOOM=$PWD/noting-prsloom
}

case_parts_run_side_by_side_as_one_run() {
  parts_site
  "$bin/prsloom" >whole.log || fail "prsloom failed: $(cat whole.log)"
  cp -r out whole-out
  rm -rf out/* runs.log
  expect_status 0 prsloom-site build --jobs 3
  same_text "$(printf 'a.mak\nb.mak\nc.mak')" <(LC_ALL=C sort runs.log)
  cmp whole.log .prsloom-site.log || fail "the log of the parts differs: $(cat .prsloom-site.log)"
  diff -r whole-out out || fail "the pages of the parts differ"
  grep -qx 'prsloom: 4 pages made' out.log || fail "$(cat out.log)"
  # One job is one run, with the same log; --verbose shows it.
  rm -rf out/* runs.log
  expect_status 0 prsloom-site build --jobs 1 --verbose
  same_text "" runs.log
  cmp whole.log .prsloom-site.log || fail "the log of one job differs"
  cmp <(head -c "$(wc -c <whole.log)" out.log) whole.log || fail "--verbose shows another log"
  diff -r whole-out out || fail "the pages of one job differ"
  # Arguments for prsloom are one run whatever the jobs.
  rm runs.log
  expect_status 0 prsloom-site build --jobs 3 -- all.mak
  same_text "all.mak" runs.log
  expect_status 2 prsloom-site build --jobs 0
  grep -q -- '--jobs takes a number from 1 to 9999, not "0"' err.log || fail "$(cat err.log)"
}

case_a_failing_part_fails_as_one_run_would() {
  parts_site
  printf '%s\r\n' '%' '~page.tpl>out/b.html' >b.mak  # "name" is not defined there
  "$bin/prsloom" >whole.log && fail "prsloom ran with an undeclared variable"
  for jobs in 1 3; do
    rm -f .prsloom-site.log
    expect_status 1 prsloom-site build --jobs $jobs
    mv err.log err-$jobs.log
    no_summary_line
    [ ! -e .prsloom-site.log ] || fail "a failed build kept its log"
  done
  cmp err-1.log err-3.log || fail "the reports differ: $(cat err-1.log err-3.log)"
  grep -qxF 'page.tpl: Undeclared var (name)' err-3.log || fail "$(cat err-3.log)"
}

case_parts_that_read_each_others_pages_run_as_one() {
  parts_site
  # c.mak reads the page that a.mak makes: only one run in order gives it.
  printf '%s\r\n' '%' '~out/a.html>out/copy.html' >c.mak
  "$bin/prsloom" >whole.log || fail "prsloom failed: $(cat whole.log)"
  cp -r out whole-out
  rm -rf out/* runs.log
  expect_status 0 prsloom-site build --jobs 3
  same_text "$(printf 'a.mak\nall.mak\nb.mak\nc.mak')" <(LC_ALL=C sort runs.log)
  cmp whole.log .prsloom-site.log || fail "the log differs: $(cat .prsloom-site.log)"
  diff -r whole-out out || fail "the pages differ"
  cmp out/a.html out/copy.html
}

# The racer: for at most 20 s, or until the file "stop" appears, it swaps
# out/sub for a link to the outside folder and back, with RENAME_EXCHANGE.
racer_py='
import ctypes, os, sys, time
libc = ctypes.CDLL(None, use_errno=True)
deadline = time.monotonic() + 20
swaps = 0
while time.monotonic() < deadline and not os.path.exists("stop"):
    if not os.path.lexists("out/swap"):
        try:
            os.symlink("../../outside", "out/swap")
        except FileExistsError:
            pass
    if libc.renameat2(-100, b"out/sub", -100, b"out/swap", 2) == 0:
        swaps += 1
    time.sleep(0.002)
print(swaps)
'

case_swapped_folders_never_reach_outside() {
  small_site '~page.tpl>out/index.html'
  mkdir -p ../outside ../files
  local i
  for i in $(seq 2000); do printf 'sentinel %s' "$i" >"../outside/f$i.css"; printf 'copy %s' "$i" >"../files/f$i.css"; done
  local before
  before=$(cd ../outside && find . -printf '%y %p\n' | LC_ALL=C sort && cat ./*.css | md5sum)
  python3 -c "$racer_py" >swaps.txt &
  local racer=$! round status
  # Eight rounds, or fewer on a busy machine: at least two, and none begun after 10 s.
  local started=$SECONDS
  for round in 1 2 3 4 5 6 7 8; do
    [ "$round" -le 2 ] || [ $((SECONDS - started)) -lt 10 ] || break
    # A copy of 2,000 files into out/sub, then a clean that removes them all.
    rm -rf static/sub && cp -r ../files static/sub
    status=0; prsloom-site build --clean >/dev/null 2>&1 || status=$?
    [ "$status" -le 1 ] || fail "round $round: the copy ended with $status"
    rm -rf static/sub
    status=0; prsloom-site build --clean >/dev/null 2>&1 || status=$?
    [ "$status" -le 1 ] || fail "round $round: the clean ended with $status"
  done
  : >stop
  wait "$racer"
  [ "$(cat swaps.txt)" -gt 0 ] || fail "the racer never swapped the folders"
  [ "$(cd ../outside && find . -printf '%y %p\n' | LC_ALL=C sort && cat ./*.css | md5sum)" = "$before" ] ||
    fail "a build wrote or removed a file outside the output folder"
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
  # A page whose name holds a line end, or a link to such a name, is named on one line.
  printf '<a href="nope.html">n</a><a href="c%%0Ad.html">c</a>' >"out/x
y.html"
  expect_status 1 prsloom-site check
  grep -qxF 'out/x<0x0A>y.html:1:10: error: "nope.html" names no file of the output (out/nope.html)' err.log &&
    grep -qxF 'out/x<0x0A>y.html:1:35: error: "c%0Ad.html" names no file of the output (out/c<0x0A>d.html)' err.log ||
    fail "$(cat err.log)"
}

# Links read as a browser reads them, a redirect page followed, and template
# tags that a build left in the text of a page.
case_check_reads_links_as_a_browser_does() {
  small_site '~a.tpl>out/index.html' '~b.tpl>out/sub/page.html' '~c.tpl>out/old.html'
  mkdir out/sub
  printf '<a href=".">.</a> <a href="sub\\page.html">b</a> <a href="../out/sub/page.html">u</a>\n' >a.tpl
  printf '<p>{%% raw %%} and {{< youtube x >}}</p><pre>{{ kept }}</pre><code>{%% a %%}</code>\n' >>a.tpl
  printf '{%% include\n  x.html %%}<a href="gone\n.html">g</a>\n' >>a.tpl
  printf '<base href="/"><a href="index.html">i</a> <a href="page.html">p</a> <a href="#x">x</a>\n' >b.tpl
  printf '<meta http-equiv="refresh" content="0; url=new.html"><link rel="canonical" href="sub/page.html">\n' >c.tpl
  expect_status 0 prsloom-site build
  expect_status 1 prsloom-site check --orphans
  same_text 'out/index.html:1:58: error: "../out/sub/page.html" leaves the output folder out
out/index.html:2:4: error: template tag left in the page: {% raw %}
out/index.html:2:18: error: template tag left in the page: {{< youtube x >}}
out/index.html:3:1: error: template tag left in the page: {% include   x.html %}
out/index.html:4:21: error: "gone.html" names no file of the output (out/gone.html)
out/old.html:1:44: error: "new.html" names no file of the output (out/new.html)
out/sub/page.html:1:52: error: "page.html" names no file of the output (out/page.html)
out/sub/page.html:1:78: error: "#x" names no id of out/index.html
prsloom-site: 8 errors in 3 pages, 9 local links' err.log
}

# External links, against a server that the test starts on 127.0.0.1: each
# address fetched once, HEAD then GET when HEAD is refused, redirects followed
# to a limit, a few requests at a time to one host, the answers kept a day.
start_link_server() {
  needs_tool python3 command -v python3
  export no_proxy=127.0.0.1 NO_PROXY=127.0.0.1  # the server is here, whatever proxy is set
  setsid python3 "$here/link_server.py" "$work/port" "$work/requests.log" </dev/null &
  watcher=$!
  local tries=0
  until [ -s "$work/port" ]; do
    tries=$((tries + 1)); [ $tries -lt 200 ] || fail "the link server did not start"; sleep 0.05
  done
  port=$(cat "$work/port")
}

case_check_external_reports_dead_links() {
  needs_tool "prsloom-site check --external (libcurl)" \
    sh -c '! prsloom-site check --external 2>&1 | grep -q "left out"'
  start_link_server
  local at="http://127.0.0.1:$port"
  small_site '~a.tpl>out/index.html' '~b.tpl>out/b.html'
  printf '<a href="%s/ok">1</a> <a href="%s/ok#part">2</a>\n' "$at" "$at" >a.tpl
  printf '<a href="%s/gone">3</a> <img src="%s/no-head"> <a href="%s/moved">4</a>\n' "$at" "$at" "$at" >>a.tpl
  printf '<a href="%s/loop">5</a> <a href="http://127.0.0.1:1/x">6</a> <a href="mailto:a@b.example">7</a>\n' "$at" >>a.tpl
  for n in 1 2 3 4 5 6; do printf '<a href="%s/wait/%s">w</a>' "$at" $n >>a.tpl; done
  # Below a base on that host, a relative link is an address there.
  printf '<base href="%s/sub/"><a href="../gone">g</a> <a href="/ok">o</a>' "$at" >b.tpl
  expect_status 0 prsloom-site build
  expect_status 0 prsloom-site check
  same_text 'checked: 2 pages, 0 local links, no error' out.log
  [ ! -s "$work/requests.log" ] || fail "check fetched without --external"
  expect_status 1 prsloom-site check --external
  same_text "out/b.html:1:$((46 + ${#port})): error: \"$at/gone\" is dead: answered 404
out/index.html:2:10: error: \"$at/gone\" is dead: answered 404
out/index.html:3:10: error: \"$at/loop\" is dead: Number of redirects hit maximum amount
out/index.html:3:$((49 + ${#port})): error: \"http://127.0.0.1:1/x\" is dead: Couldn't connect to server
prsloom-site: 4 errors in 2 pages, 0 local links, 12 external addresses (0 answered from the last day)" err.log
  [ "$(grep -c ' /ok$' "$work/requests.log")" = 2 ] || fail "/ok was not fetched once, then once after /moved: $(cat "$work/requests.log")"
  grep -qx 'HEAD /ok' "$work/requests.log" && ! grep -qx 'GET /ok' "$work/requests.log" || fail "a live address was not asked with HEAD alone"
  [ "$(grep ' /no-head$' "$work/requests.log" | tr '\n' ' ')" = "HEAD /no-head GET /no-head " ] || fail "a refused HEAD was not asked again with GET"
  [ "$(curl -s "$at/stats")" -le 2 ] || fail "more than 2 requests at once to one host"
  # The live answers are kept: a run within the day asks again only the dead.
  : >"$work/requests.log"
  expect_status 1 prsloom-site check --external
  grep -q '12 external addresses (9 answered from the last day)' err.log || fail "$(cat err.log)"
  ! grep -q '/ok\|/wait/\|/no-head' "$work/requests.log" || fail "a kept live address was fetched again"
  # Offline, the kept answers stand, dead ones too, and nothing is fetched.
  : >"$work/requests.log"
  expect_status 1 prsloom-site check --offline
  [ "$(grep -c 'is dead' err.log)" = 4 ] || fail "$(cat err.log)"
  grep -q '12 external addresses (12 answered from the last day, 0 not checked offline)' err.log || fail "$(cat err.log)"
  [ ! -s "$work/requests.log" ] || fail "--offline fetched $(cat "$work/requests.log")"
  # Answers older than a day are not taken.
  sed -i 's/^[0-9]*\t/1000\t/' .prsloom-site-links
  expect_status 0 prsloom-site check --offline
  grep -q '(0 answered from the last day, 12 not checked offline), no error$' out.log || fail "$(cat out.log)"
}

# The site's own address (site_url in site.var) names files of the output,
# whether or not the site is published there: such a link is checked as a
# local one, fragment and all, and never fetched.
case_check_external_takes_the_sites_own_address_as_local() {
  needs_tool "prsloom-site check --external (libcurl)" \
    sh -c '! prsloom-site check --external 2>&1 | grep -q "left out"'
  start_link_server
  local at="http://127.0.0.1:$port"
  small_site '~a.tpl>out/index.html' '~b.tpl>out/b.html'
  printf 'site_name=Bees\r\nsite_url=%s/site/\r\n' "$at" >site.var
  printf '<link rel="canonical" href="%s/site/b.html">\n' "$at" >a.tpl
  printf '<a href="%s/site/b.html#intro">1</a> <a href="%s/site/gone.html">2</a>\n' "$at" "$at" >>a.tpl
  printf '<a href="%s/site/b.html#nope">3</a> <a href="%s/site">4</a> <a href="%s/ok">5</a>\n' "$at" "$at" "$at" >>a.tpl
  printf '<h1 id="intro">b</h1><a href="https://127.0.0.1:%s/site/b.html">6</a>' "$port" >b.tpl
  printf '<a href="%s/sitemap.html">7</a>' "$at" >>b.tpl
  expect_status 0 prsloom-site build
  expect_status 1 prsloom-site check --external
  same_text "out/b.html:1:$((77 + ${#port})): error: \"$at/sitemap.html\" is dead: answered 404
out/index.html:2:$((62 + ${#port})): error: \"$at/site/gone.html\" names no file of the output (out/gone.html)
out/index.html:3:10: error: \"$at/site/b.html#nope\" names no id of out/b.html
prsloom-site: 3 errors in 2 pages, 6 local links, 2 external addresses (0 answered from the last day)" err.log
  [ "$(sort "$work/requests.log" | tr '\n' ' ')" = "GET /sitemap.html HEAD /ok HEAD /sitemap.html " ] \
    || fail "the site's own address was fetched: $(cat "$work/requests.log")"
  # Without --external, as ever, no address with a host is looked at.
  expect_status 0 prsloom-site check
  same_text 'checked: 2 pages, 0 local links, no error' out.log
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

case_serve_shows_the_output_folder_and_refuses_unknown_options() {
  needs_tool "prsloom-serve (Boost.Beast)" test -x "$bin/prsloom-serve"
  needs_tool curl command -v curl
  small_site '~page.tpl>out/index.html'
  printf '<svg/>' >static/logo.svg
  # A misspelt option of the server, given to it or to the site command,
  # stops before anything starts: no build, no server; prsloom's own options
  # go after "--".
  local refused
  for refused in "prsloom-site serve --prot 0" "prsloom-serve --bogus" "prsloom-site serve -c1"; do
    expect_status 2 timeout 10 $refused
    grep -q 'unknown option' err.log || fail "$refused: $(cat err.log)"
    [ ! -e .prsloom-site.log ] && [ ! -e out/index.html ] || fail "$refused built the site"
  done
  # The output folder is served at "/", as check reads it, and no source is.
  PRSLOOM=$bin/prsloom setsid prsloom-site serve --port 0 >serve.log 2>serve.err </dev/null &
  watcher=$!
  local tries=0
  until grep -q watching serve.log; do
    tries=$((tries + 1)); [ $tries -lt 1200 ] || fail "no server: $(cat serve.log serve.err)"; sleep 0.05
  done
  local url base
  url=$(head -n 1 serve.log)
  base=${url%/index.html}
  [ "$base/index.html" = "$url" ] || fail "the first line is not the page's URL at /: $url"
  while read -r path status; do
    [ "$(curl -s --max-time 10 -o /dev/null -w '%{http_code}' "$base$path")" = "$status" ] ||
      fail "$path is not $status"
  done <<'PATHS'
/index.html 200
/logo.svg 200
/all.mak 404
/page.tpl 404
/out/index.html 404
/static/logo.svg 404
PATHS
}

# The companions that build and rebuild behave alike. A dash option that is
# not theirs is refused with status 2 wherever it stands, before anything
# starts (prsloom's own options go after "--"); a run that names no input to
# watch ends with 1 and says so; SIGTERM ends each with 143 (128 + 15); and
# each prints the same step lines.
case_companions_alike_on_options_signals_and_nothing_to_watch() {
  needs_tool "prsloom-serve" test -x "$bin/prsloom-serve"
  small_site '~page.tpl>out/index.html'
  local line status
  while read -r line; do
    expect_status 2 timeout 10 $line
    grep -q 'unknown option' err.log || fail "$line: $(cat err.log)"
    [ ! -e .prsloom-site.log ] && [ ! -e out/index.html ] || fail "$line built the site"
  done <<'LINES'
prsloom-watch --bogus
prsloom-watch /c1 --bogus
prsloom-watch all.mak -c1
prsloom-serve --port 0 /c1 --bogus
prsloom-site watch /c1 -c1
prsloom-site serve --port 0 all.mak --prot 0
prsloom-site build --bogus
prsloom-site check --bogus
prsloom-site new fresh --bogus
LINES
  [ ! -e fresh ] || fail "new made its folder past an unknown option"
  expect_status 2 prsloom-site frobnicate
  # Nothing to watch: a prsloom whose log names no file.
  mkdir ../bare && cd ../bare
  printf '#!/bin/sh\nexit 0\n' >quiet-prsloom && chmod +x quiet-prsloom
  while read -r line; do
    PRSLOOM=$PWD/quiet-prsloom expect_status 1 timeout 20 $line </dev/null
    grep -q ': the run named no input file to watch$' err.log || fail "$line: $(cat err.log)"
  done <<'LINES'
prsloom-watch
prsloom-serve --port 0
prsloom-site watch
prsloom-site serve --port 0
LINES
  cd ../site
  local first=
  while read -r line; do
    # The last run's log goes first: its watching line would be found before
    # this run's own output began, and the signal sent before it started.
    rm -rf out .prsloom-site.log run.log && mkdir out
    PRSLOOM=$bin/prsloom setsid $line >run.log 2>run.err </dev/null &
    watcher=$!
    local tries=0
    until grep -q '^prsloom-[a-z]*: watching [0-9]* files; Ctrl-C ends$' run.log; do
      tries=$((tries + 1)); [ $tries -lt 400 ] || fail "$line: $(cat run.log run.err)"; sleep 0.05
    done
    kill -TERM -- "-$watcher"
    status=0
    wait "$watcher" || status=$?
    watcher=
    [ "$status" = 143 ] || fail "$line ended with $status after SIGTERM: $(cat run.err)"
    local steps
    steps=$(sed -n 's/^prsloom-\(watch\|serve\): //p' run.log)
    [ -n "$first" ] || first=$steps
    [ "$steps" = "$first" ] || fail "$line printed other lines: $steps; not $first"
  done <<'LINES'
prsloom-watch --out out
prsloom-serve --out out --port 0
prsloom-site watch
prsloom-site serve --port 0
LINES
  grep -q '^prsloom: 1 pages\? made$' <<<"$first" || fail "no step lines: $first"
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

# A saved data file, or a new one beside it, is made into its list again by
# the next build of a watching companion. The new one comes while a build
# runs, after its data step: prsloom starts late, so its folder is watched
# only once the build is over, and no event tells of it.
case_watch_makes_a_changed_data_file_into_its_list() {
  needs_md
  printf '#!/bin/sh\nsleep 0.3\nexec "%s" "$@"\n' "$bin/prsloom" >late-prsloom && chmod +x late-prsloom
  small_site '~page.tpl>out/index.html'
  mkdir data && printf -- '- name: Ada\n' >data/members.yml
  PRSLOOM=$work/late-prsloom setsid prsloom-site watch --quiet >watch.log 2>watch.err </dev/null &
  watcher=$!
  # Each wait is bounded well within the test's time, so a lost change shows the log.
  local tries=0
  until [ -f data/members.lst ]; do
    tries=$((tries + 1)); [ $tries -lt 300 ] || fail "no first build: $(cat watch.log watch.err)"; sleep 0.05
  done
  sleep 0.2
  printf -- '- name: Ada\n- name: Bo\n' >data/members.yml
  tries=0
  until grep -q 'members-2.var' data/members.lst; do
    tries=$((tries + 1)); [ $tries -lt 300 ] || fail "the change was not built: $(cat watch.log watch.err)"; sleep 0.05
  done
  printf -- '- name: Cy\n' >data/guests.yml
  tries=0
  until [ -f data/guests.lst ]; do
    tries=$((tries + 1)); [ $tries -lt 300 ] || fail "the new file was not built: $(cat watch.log watch.err)"; sleep 0.05
  done
  grep -q '^prsloom-watch: data/members.yml changed$' watch.log || fail "$(cat watch.log)"
}

# A page bundle's other file, changed or new, is copied again by the next
# build of a watching companion.
case_watch_copies_a_changed_bundle_file() {
  needs_md
  expect_status 0 prsloom-site new blog --blog
  cd blog
  mkdir posts/trip
  printf -- '---\ntitle: Trip\ndate: 2026-04-01\n---\nSee [the notes](notes.txt).\n' >posts/trip/index.md
  printf 'first' >posts/trip/notes.txt
  PRSLOOM=$bin/prsloom setsid prsloom-site watch --quiet >watch.log 2>watch.err </dev/null &
  watcher=$!
  local tries=0
  until [ "$(cat out/notes.txt 2>/dev/null)" = first ]; do
    tries=$((tries + 1)); [ $tries -lt 1200 ] || fail "no first build: $(cat watch.log watch.err)"; sleep 0.05
  done
  sleep 0.2
  printf 'second' >posts/trip/notes.txt
  printf 'map' >posts/trip/map.txt
  tries=0
  until [ "$(cat out/notes.txt 2>/dev/null)" = second ] && [ -f out/map.txt ]; do
    tries=$((tries + 1)); [ $tries -lt 1200 ] || fail "the change was not copied: $(cat watch.log watch.err)"; sleep 0.05
  done
}

# The Jekyll and Hugo sites of tests/companions/import, written for these
# tests, imported from a copy in the work folder.
fixture() { cp -r "$here/import/$1" "$work/$1"; }
has_line() { grep -qxF -- "$1" "$2" || fail "no line \"$1\" in $2: $(cat "$2")"; }

case_import_jekyll_site() {
  fixture jekyll
  expect_status 0 prsloom-site import jekyll blog
  has_line 'import: the Jekyll site jekyll into blog' out.log
  has_line 'site: "Hive & Honey" by "Ada Keeper" at https://hive.example/' out.log
  has_line 'addresses: --permalink /:year/:month/:day/:slug.html; taxonomies: tags, categories' out.log
  has_line 'tags: 8 rewritten, 1 kept as code for you to see to' out.log
  has_line 'jekyll/_posts/2025-01-29-first-frost.markdown:16: warning: {% include missing.html %}: _includes has no missing.html: left out' out.log
  has_line 'jekyll/_posts/2025-03-02-spring-check.md:9: kept {{ page.author }}: no rewrite for it' out.log
  has_line 'left out: jekyll/index.html: the home page: the blog'"'"'s own index takes its place' out.log
  has_line 'left out: jekyll/Gemfile: not part of the pages Jekyll writes' out.log
  has_line 'left out: jekyll/tags.md: the blog makes its own tags.html' out.log
  has_line 'note: jekyll/news/_posts/2024-12-17-welcome.md: tags: "bees honey" is one term here, 2 to Jekyll: write them as a list, [a, b]' out.log
  has_line 'note: the pages of the index are at page/2/ (or index-2.html), not at /page:num/' out.log
  has_line 'imported: 3 posts, 1 draft, 1 page, 1 static file, 2 redirects from old addresses' out.log
  has_line 'build it with: cd blog && prsloom-site build' out.log
  [ ! -s err.log ] || fail "$(cat err.log)"
  cmp out.log <(cat blog/import-report.txt; echo 'build it with: cd blog && prsloom-site build') || fail "the kept report differs"
  cmp jekyll/assets/map.png blog/static/assets/map.png
  # The post keeps its name and its bytes, with a redirect from the address
  # that its category gave it; its tags are Markdown now.
  same_text '---
excerpt_separator: "<!-- end -->"
redirect_from: ["/news/2025/01/29/first-frost.html"]
layout: post
title: "First frost, and \"quiet\" hives"
date: 2025-01-29 18:15:32 +0530
categories: news
tags: [winter, hives]
---
The hives were quiet. Here is [the map](../../../assets/map.png) and
the [about page](../../../about/).

```ruby
puts "bzz" if cold?
```

<p class="note">Stings happen.</p>' blog/posts/2025-01-29-first-frost.markdown
  grep -qxF 'Since the [first frost](../../../2025/01/29/first-frost.html) the colony grew.' blog/posts/2025-03-02-spring-check.md ||
    fail "$(cat blog/posts/2025-03-02-spring-check.md)"
  head -2 blog/posts/new-queen.md | grep -qx 'draft: true' || fail "$(cat blog/posts/new-queen.md)"
  # A category folder's post keeps its folder, and its categories become a key.
  same_text '---
categories: ["news"]
excerpt_separator: "<!-- end -->"
redirect_from: ["/news/2024/12/17/welcome.html"]
title: Welcome' <(head -5 blog/posts/news/2024-12-17-welcome.md)
  [ "$(grep -x -A1 -- --paginate blog/prsloom-md.args | tail -1)" = 5 ] || fail "$(cat blog/prsloom-md.args)"
  head -4 blog/pages/about.md | grep -qx 'list: false' || fail "$(cat blog/pages/about.md)"
  grep -qx 'name=Hive &amp; Honey' blog/site.var || grep -qx 'site_name=Hive &amp; Honey' blog/site.var || fail "$(cat blog/site.var)"
  [ ! -e blog/posts/first-inspection.md ] || fail "the starter's posts came too"
  [ ! -e blog/index.html ] && [ ! -e blog/_layouts ] || fail "a template came over"
}

case_import_hugo_site() {
  fixture hugo
  expect_status 0 prsloom-site import hugo blog
  has_line 'import: the Hugo site hugo into blog' out.log
  has_line 'site: "Orchard Log" by "Bo Gardner" at https://orchard.example/' out.log
  has_line 'addresses: --permalink /:year/:month/:slug/; taxonomies: tags, categories' out.log
  has_line 'tags: 7 rewritten, 1 kept as code for you to see to' out.log
  has_line 'hugo/content/posts/pruning.md:15: kept {{< tweet user="orchard" id="1" >}}: no rewrite for it' out.log
  has_line 'left out: hugo/content/_index.md: a list page: the blog makes its own index and term pages' out.log
  has_line 'left out: hugo/layouts/_default/single.html: a template: the blog'"'"'s templates take its place' out.log
  has_line 'imported: 2 posts, 1 draft, 1 page, 2 static files, 2 redirects from old addresses' out.log
  [ ! -s err.log ] || fail "$(cat err.log)"
  cmp hugo/static/img/tree.png blog/static/img/tree.png
  cmp hugo/content/posts/blossom/blossom.png blog/static/2025/04/blossom-time/blossom.png
  cmp hugo/content/posts/unfinished.md blog/posts/unfinished.md
  # TOML gets TOML keys; the old address by title gets a redirect; the shortcodes are gone.
  same_text '+++
aliases = ["/2025/02/pruning-day/"]
title = "Pruning day"' <(head -3 blog/posts/pruning.md)
  grep -qxF 'We pruned the old tree. See the [blossom](../../../2025/04/blossom-time/) and [about](../../../about/).' blog/posts/pruning.md ||
    fail "$(cat blog/posts/pruning.md)"
  grep -qF '<iframe src="https://www.youtube.com/embed/w7Ft2ymGmfc"' blog/posts/pruning.md || fail "$(cat blog/posts/pruning.md)"
  # A post with aliases of its own gets the other key for its new redirect.
  same_text '---
redirect_from: ["/2025/04/blossom/"]' <(head -2 blog/posts/blossom/index.md)
  grep -qF '<figure><img src="/img/tree.png" alt="An apple tree"><figcaption><p>The old tree</p></figcaption></figure>' blog/pages/about.md ||
    fail "$(cat blog/pages/about.md)"
  grep -qx 'url = "/about/"' blog/pages/about.md || fail "$(cat blog/pages/about.md)"
  # The same site told in YAML.
  rm hugo/hugo.toml
  printf '%s\n' 'baseURL: https://orchard.example/' 'title: Orchard Log' 'params:' '  author: Bo Gardner' \
    'permalinks:' '  posts: /:year/:month/:title/' >hugo/config.yaml
  expect_status 0 prsloom-site import hugo yaml
  has_line 'site: "Orchard Log" by "Bo Gardner" at https://orchard.example/' out.log
  has_line 'addresses: --permalink /:year/:month/:slug/; taxonomies: tags, categories' out.log
}

case_import_needs_a_new_folder_and_writes_nothing_through_links() {
  fixture jekyll
  mkdir taken && printf 'mine' >taken/notes.txt
  expect_status 1 prsloom-site import jekyll taken
  grep -q 'taken is not empty: the blog needs a new or empty folder' err.log || fail "$(cat err.log)"
  [ "$(ls -A taken)" = notes.txt ] || fail "import wrote into a folder that was not empty"
  mkdir elsewhere && ln -s elsewhere linked
  expect_status 1 prsloom-site import jekyll linked
  grep -q 'linked is a symbolic link' err.log || fail "$(cat err.log)"
  [ -z "$(ls -A elsewhere)" ] || fail "import wrote through a link"
  printf 'x' >afile
  expect_status 1 prsloom-site import jekyll afile
  has_line 'prsloom-site: afile is a file, not a folder' err.log
  expect_status 1 prsloom-site import nowhere blog2
  has_line 'prsloom-site: nowhere: No such file or directory' err.log
  [ ! -e blog2 ] || fail "an import from no source made its blog"
  # A link in the source is named and not followed: its target stays out of the blog.
  printf 'secret' >outside.txt
  ln -s ../../outside.txt jekyll/assets/secret.txt
  expect_status 0 prsloom-site import jekyll blog
  has_line 'left out: jekyll/assets/secret.txt: a symbolic link or special file, not followed' out.log
  [ ! -e blog/static/assets/secret.txt ] || fail "a link of the source was copied"
  # Run inside the source, the blog of an earlier run is no content.
  (cd jekyll && prsloom-site import . blog >/dev/null && prsloom-site import . again >../out.log) || fail "$(cat out.log)"
  has_line 'left out: ./blog/: a blog of prsloom'"'"'s, passed over' out.log
  grep -q 'blog/posts' out.log && fail "the earlier blog was imported: $(cat out.log)" || true
  cmp jekyll/again/posts/2025-03-02-spring-check.md blog/posts/2025-03-02-spring-check.md
  # A folder with neither tool's configuration, or an unreadable one, makes nothing.
  mkdir plain
  expect_status 1 prsloom-site import plain fresh
  grep -q 'plain holds neither _config.yml (Jekyll) nor hugo.toml or config.toml (Hugo)' err.log || fail "$(cat err.log)"
  printf 'title: [unclosed\n' >jekyll/_config.yml
  expect_status 1 prsloom-site import jekyll fresh
  grep -q 'jekyll/_config.yml:2:' err.log || fail "$(cat err.log)"
  [ ! -e fresh ] || fail "a failed import made its folder"
  expect_status 2 prsloom-site import jekyll
  grep -q 'import needs the site' err.log || fail "$(cat err.log)"
}

# refresh_to FILE TARGET: FILE is a redirect page whose refresh leads to TARGET.
refresh_to() {
  grep -qF "<meta http-equiv=\"refresh\" content=\"0; url=$2\">" "$1" || fail "$1 does not lead to $2: $(cat "$1" 2>&1)"
}

case_import_jekyll_builds_and_checks() {
  needs_md
  fixture jekyll
  expect_status 0 prsloom-site import jekyll blog
  cd blog
  expect_status 0 prsloom-site build --clean
  grep -q '^built: [0-9]* pages made, 1 file copied, 0 files removed in [0-9]* ms$' out.log || fail "$(cat out.log)"
  expect_status 0 prsloom-site check
  grep -q '^checked: [0-9]* pages, [0-9]* local links, no error$' out.log || fail "$(cat out.log)"
  # Each old address answers: the post itself, or a redirect to its new place.
  [ -f out/2025/03/02/spring-check.html ] && [ -f out/about/index.html ] || fail "$(find out -type f)"
  refresh_to out/news/2025/01/29/first-frost.html ../../../../2025/01/29/first-frost.html
  refresh_to out/news/2024/12/17/welcome.html ../../../../2024/12/17/welcome.html
  cmp ../jekyll/assets/map.png out/assets/map.png
  grep -qF '<a href="../../../2025/01/29/first-frost.html">first frost</a>' out/2025/03/02/spring-check.html ||
    fail "$(cat out/2025/03/02/spring-check.html)"
  [ -f out/category-news.html ] || fail "no page for the category news: $(find out -type f)"
}

# Jekyll's pretty style, a baseurl and no url: the links hold wherever the blog is served.
case_import_jekyll_pretty_under_a_base_builds_and_checks() {
  needs_md
  fixture jekyll
  sed -i 's|^permalink: .*|permalink: pretty|; s|^baseurl: ""|baseurl: "/blog"|; /^url:/d' jekyll/_config.yml
  expect_status 0 prsloom-site import jekyll blog
  has_line 'site: "Hive & Honey" by "Ada Keeper" at https://example.com/blog/' out.log
  has_line 'note: the site names no address (url or baseURL): set site_url in site.var' out.log
  has_line 'addresses: --permalink /:year/:month/:day/:slug/; taxonomies: tags, categories' out.log
  cd blog
  expect_status 0 prsloom-site build --clean
  expect_status 0 prsloom-site check
  grep -q '^checked: [0-9]* pages, [0-9]* local links, no error$' out.log || fail "$(cat out.log)"
  refresh_to out/news/2025/01/29/first-frost/index.html ../../../../../2025/01/29/first-frost/
  grep -qF '<a href="../../../../assets/map.png">the map</a>' out/2025/01/29/first-frost/index.html ||
    fail "$(cat out/2025/01/29/first-frost/index.html)"
}

case_import_hugo_builds_and_checks() {
  needs_md
  fixture hugo
  expect_status 0 prsloom-site import hugo blog
  cd blog
  expect_status 0 prsloom-site build --clean
  grep -q '^built: [0-9]* pages made, 2 files copied, 0 files removed in [0-9]* ms$' out.log || fail "$(cat out.log)"
  expect_status 0 prsloom-site check
  grep -q '^checked: [0-9]* pages, [0-9]* local links, no error$' out.log || fail "$(cat out.log)"
  [ -f out/2025/02/pruning/index.html ] && [ -f out/about/index.html ] || fail "$(find out -type f)"
  refresh_to out/2025/02/pruning-day/index.html ../../../2025/02/pruning/
  refresh_to out/2025/04/blossom/index.html ../../../2025/04/blossom-time/
  refresh_to out/old/blossom/index.html ../../2025/04/blossom-time/
  cmp ../hugo/content/posts/blossom/blossom.png out/2025/04/blossom-time/blossom.png
  cmp ../hugo/static/img/tree.png out/img/tree.png
  cmp out/feed.xml out/index.xml  # Hugo's feed address
  [ ! -e out/2025/05/unfinished/index.html ] || fail "a draft was built"
  [ -f out/tags/c-plus-plus/index.html ] && [ -f out/categories/work/index.html ] || fail "$(find out -type f)"
}

# An about page in a folder of its own (about/index.md, a bundle in Hugo)
# takes the place of the starter's about page, which has its slug.
case_import_about_in_a_folder_builds_and_checks() {
  needs_md
  local source page words
  for source in 'jekyll:about.md:Two hives' 'hugo:content/about.md:We grow apples'; do
    IFS=: read -r source page words <<<"$source"
    rm -rf "$source" blog && fixture "$source"
    mkdir "$source/${page%.md}" && mv "$source/$page" "$source/${page%.md}/index.md"
    sed -i '/^permalink:/d' "$source/${page%.md}/index.md"
    grep -rl "link about.md" "$source" | xargs -r sed -i "s|link about.md|link about/index.md|"
    expect_status 0 prsloom-site import "$source" blog
    (cd blog && prsloom-site build --clean >../out.log 2>&1) || fail "$source: $(cat out.log)"
    (cd blog && prsloom-site check >../out.log 2>&1) || fail "$source: $(cat out.log)"
    grep -q "$words" blog/out/about/index.html || fail "$source: $(cat blog/out/about/index.html)"
    [ ! -e blog/pages/about.md ] || fail "$source: the starter's about page stayed beside the imported one"
  done
}

# A site without an about page gets the starter's, at the address that the
# blog's pretty addresses give it, and every link to it holds.
case_import_pretty_without_about_builds_and_checks() {
  needs_md
  fixture jekyll
  rm jekyll/about.md
  sed -i 's|^permalink: .*|permalink: pretty|; s|the \[about page\]({% link about.md %})|the about page|' \
    jekyll/_config.yml jekyll/_posts/2025-01-29-first-frost.markdown
  expect_status 0 prsloom-site import jekyll blog
  cd blog
  expect_status 0 prsloom-site build --clean
  expect_status 0 prsloom-site check
  grep -q '^checked: [0-9]* pages, [0-9]* local links, no error$' out.log || fail "$(cat out.log)"
  grep -qF '<a href="about/">About</a>' out/index.html || fail "$(cat out/index.html)"
  grep -qF '<loc>https://hive.example/about/</loc>' out/sitemap.xml || fail "$(cat out/sitemap.xml)"
}

# Jekyll's _data/ and Hugo's data/ come over as the blog's data/, which each
# build makes into variable files and a list (prsloom-md data) that a script
# loops over; a kind of data file it does not read is left out, named.
case_import_brings_data_files_that_the_build_makes_into_lists() {
  needs_md
  mkdir -p jk/_posts jk/_data/team hg/content/posts hg/data
  printf 'title: Hives\nurl: https://hives.example\n' >jk/_config.yml
  printf -- '---\ntitle: First\n---\nHello.\n' >jk/_posts/2025-01-02-first.md
  printf -- '- name: Ada\n  role: keeper\n- name: Bo\n  role: "<b>helper</b>"\n' >jk/_data/members.yml
  printf '[{"name": "Cy", "hives": 3}]\n' >jk/_data/team/leads.json
  printf 'name\tkg\nNorth\t12\n' >jk/_data/yields.tsv
  printf 'baseURL = "https://orchard.example/"\ntitle = "Orchard"\n' >hg/hugo.toml
  printf -- '---\ntitle: First\ndate: 2025-01-02\n---\nHello.\n' >hg/content/posts/first.md
  printf '[[trees]]\nname = "Elstar"\n[[trees]]\nname = "Boskoop"\n' >hg/data/trees.toml
  printf 'name,kg\n"North, by the wall",12\n' >hg/data/yields.csv
  printf '<trees/>\n' >hg/data/notes.xml
  expect_status 0 prsloom-site import jk jblog
  has_line 'data: jk/_data/members.yml as data/members.yml, made into data/members.lst at each build' out.log
  has_line 'data: jk/_data/team/leads.json as data/team/leads.json, made into data/team/leads.lst at each build' out.log
  has_line 'left out: jk/_data/yields.tsv: a data file that prsloom-md data does not read (it reads JSON, YAML, TOML and CSV)' out.log
  grep -q '^imported: 1 post, 0 drafts, [0-9]* pages\?, 0 static files, 2 data files, 0 redirects from old addresses$' out.log \
    || fail "$(cat out.log)"
  cmp jk/_data/members.yml jblog/data/members.yml || fail "the data file changed on the way"
  expect_status 0 prsloom-site import hg hblog
  has_line 'data: hg/data/trees.toml as data/trees.toml, made into data/trees.lst at each build' out.log
  has_line 'data: hg/data/yields.csv as data/yields.csv, made into data/yields.lst at each build' out.log
  has_line 'left out: hg/data/notes.xml: a data file that prsloom-md data does not read (it reads JSON, YAML, TOML and CSV)' out.log

  cd jblog
  expect_status 0 prsloom-site build --clean
  has_line 'data: 2 files of data made into lists by prsloom-md data' out.log
  expect_status 0 prsloom-site check
  # A page made from the list, as a template of the blog would make it.
  printf '%%rows.var\n@member=data/members.lst#member.mak\n~members.tpl>out/members.html\n' >members-page.mak
  printf '%%^member^\n%%row.var\n' >member.mak
  printf 'rows=\n' >rows.var
  printf 'rows:=^rows^<li>^name^ (^role^)</li>\n' >row.var
  printf '<ul>^rows^</ul>' >members.tpl
  "$bin/prsloom" members-page.mak >prsloom.log || fail "$(cat prsloom.log)"
  same_text '<ul><li>Ada (keeper)</li><li>Bo (&lt;b&gt;helper&lt;/b&gt;)</li></ul>' out/members.html
  grep -q $'^hives=3\r$' data/team/leads/leads-1.var || fail "$(cat data/team/leads/leads-1.var)"
  # A broken data file fails the build at its line; mended, it builds again.
  printf -- '- name: [Ada\n' >data/members.yml
  expect_status 1 prsloom-site build
  grep -q 'data/members.yml:[0-9]' err.log || fail "$(cat err.log)"
  printf -- '- name: Eve\n' >data/members.yml
  expect_status 0 prsloom-site build
  [ "$(cat data/members.lst)" = "$(printf 'data/members/members-1.var\r')" ] || fail "$(cat data/members.lst)"

  cd ../hblog
  expect_status 0 prsloom-site build --clean
  has_line 'data: 2 files of data made into lists by prsloom-md data' out.log
  grep -q $'^name=North, by the wall\r$' data/yields/yields-1.var || fail "$(cat data/yields/yields-1.var)"
  [ "$(wc -l <data/trees.lst)" = 2 ] || fail "$(cat data/trees.lst)"
}

# The manual's chapter "Moving a blog here" shows both imports as they run.
case_manual_shows_both_imports() {
  needs_md
  local manual=$examples/../docs/manual.md
  cp -r "$here/import/jekyll" hive-and-honey && cp -r "$here/import/hugo" orchard-log
  local source
  for source in hive-and-honey orchard-log; do
    rm -rf blog
    expect_status 0 prsloom-site import "$source" blog
    mv out.log shown.log
    (cd blog && prsloom-site build --clean && prsloom-site check) | sed 's/ in [0-9]* ms$/ in NN ms/' >>shown.log
    while IFS= read -r line; do
      sed 's/ in [0-9]* ms$/ in NN ms/' "$manual" | grep -qxF -- "$line" || fail "the manual does not show: $line"
    done <shown.log
  done
}

case_import_reports_what_it_cannot_read() {
  fixture hugo
  printf '+++\ntitle = "Broken\n+++\nBody {{< youtube x >}}\n' >hugo/content/posts/broken.md
  cp hugo/content/posts/broken.md broken.md
  # A flow map takes no key at its top: its redirect is left to do by hand.
  printf -- '---\n{title: Flow Map, date: 2025-06-01}\n---\nBody\n' >hugo/content/posts/flow.md
  expect_status 1 prsloom-site import hugo blog
  grep -q '^prsloom-site: hugo/content/posts/broken.md:2:[0-9]*: .*; copied as it is$' err.log || fail "$(cat err.log)"
  grep -qx 'prsloom-site: hugo/content/posts/flow.md: its front matter takes no new key at its top: add aliases to it by hand' err.log ||
    fail "$(cat err.log)"
  cmp hugo/content/posts/flow.md blog/posts/flow.md
  grep -q '^prsloom-site: the import is incomplete: see above$' err.log || fail "$(cat err.log)"
  # The broken post comes over as it was, and everything else as it would.
  cmp broken.md blog/posts/broken.md
  has_line 'imported: 3 posts, 1 draft, 1 page, 2 static files, 2 redirects from old addresses' out.log
  grep -q '^build it with' out.log && fail "an incomplete import said it was done" || true
}

"case_$case_name"
