#!/usr/bin/env bash
# images_test.sh CASE BIN MAKE_IMAGE: one case of prsloom-site build --images,
# on a new blog in a fresh temporary folder, with images that MAKE_IMAGE
# generates. Without prsloom-md or the image library the case is skipped,
# except in CI.
set -eu
case_name=$1 bin=$(realpath "$2") make_image=$(realpath "$3")
here=$(dirname "$(realpath "$0")")
source "$here/needs_tool.sh"
export PATH="$bin:$PATH"
source "$here/work_folder.sh"

fail() {
  echo "FAILED: $*"
  exit 1
}
expect_status() {
  local want=$1 got=0
  shift
  "$@" >out.log 2>err.log || got=$?
  if [ "$got" != "$want" ]; then
    echo "--- stdout:"; cat out.log; echo "--- stderr:"; cat err.log
    fail "$* ended with $got, not $want"
  fi
}
has_line() { grep -qxF -- "$1" "$2" || fail "no line \"$1\" in $2: $(cat "$2")"; }

needs_tool "prsloom-md (cmark-gfm)" test -x "$bin/prsloom-md"
needs_tool "libvips (prsloom-site build --images)" "$make_image" 4 4 probe.png

# A blog whose first post shows a PNG and a JPEG of static/img.
blog_with_images() {
  expect_status 0 prsloom-site new blog --blog
  cd blog
  mkdir -p static/img
  "$make_image" 1200 800 static/img/hive.png
  "$make_image" 1000 600 static/img/comb.jpg
  printf "GIF89a" >static/img/plain.gif
  post=$(ls posts/*.md | head -n 1)
  printf '\n![A hive](/img/hive.png)\n\n![Comb](/img/comb.jpg "Comb")\n\n![Elsewhere](/img/plain.gif)\n' >>"$post"
}

# The built page that shows the images.
page_of_post() { grep -rl 'alt="A hive"' out --include='*.html' | head -n 1; }

case_copies_made_once_and_after_a_change() {
  blog_with_images
  expect_status 0 prsloom-site build --images 480,960 --clean
  has_line "images: copies of 2 made, 0 unchanged" out.log
  [ ! -s err.log ] || fail "warnings on good images: $(cat err.log)"
  for copy in hive-480w.png hive-960w.png hive-480w.webp hive-960w.webp hive-1200w.webp \
              comb-480w.jpg comb-960w.jpg comb-480w.webp comb-960w.webp comb-1000w.webp; do
    [ -f "out/img/$copy" ] || fail "no out/img/$copy: $(ls out/img)"
  done
  # Each copy is the format its name says, at its width.
  file_head() { head -c 12 "$1" | od -An -c | tr -d ' \n'; }
  case $(file_head out/img/hive-480w.png) in *PNG*) ;; *) fail "hive-480w.png is no PNG" ;; esac
  case $(file_head out/img/hive-480w.webp) in RIFF*WEBP*) ;; *) fail "hive-480w.webp is no WebP" ;; esac
  page=$(page_of_post)
  [ -n "$page" ] || fail "no page shows the image"
  grep -qF '<picture><source type="image/webp" srcset="/img/hive-480w.webp 480w, /img/hive-960w.webp 960w, /img/hive-1200w.webp 1200w" sizes="(max-width: 1200px) 100vw, 1200px"><img src="/img/hive.png" alt="A hive" srcset="/img/hive-480w.png 480w, /img/hive-960w.png 960w, /img/hive.png 1200w" sizes="(max-width: 1200px) 100vw, 1200px" width="1200" height="800" loading="lazy" /></picture>' "$page" \
    || fail "no srcset for hive.png in $page: $(grep -o '<img[^>]*>' "$page")"
  grep -qF 'width="1000" height="600" loading="lazy"' "$page" || fail "no sizes for comb.jpg"
  grep -qF '<img src="/img/plain.gif" alt="Elsewhere" />' "$page" || fail "an image without copies changed"
  expect_status 0 prsloom-site check

  # Again: nothing made, nothing removed by the clean, the page the same.
  cp "$page" page.before
  stamp=$(stat -c %Y.%s out/img/hive-480w.png)
  sleep 1
  expect_status 0 prsloom-site build --images 480,960 --clean
  has_line "images: copies of 0 made, 2 unchanged" out.log
  has_line "clean: 0 files removed from out" out.log
  [ "$stamp" = "$(stat -c %Y.%s out/img/hive-480w.png)" ] || fail "an unchanged image was made again"
  cmp -s page.before "$page" || fail "the page changed on a build of no change"

  # A changed source is made again, and its new size reaches the page.
  "$make_image" 1100 550 static/img/hive.png
  expect_status 0 prsloom-site build --images 480,960 --clean
  has_line "images: copies of 1 made, 1 unchanged" out.log
  [ -f out/img/hive-1100w.webp ] || fail "no copy of the new width"
  has_line "clean: removed out/img/hive-1200w.webp" out.log
  grep -qF 'width="1100" height="550" loading="lazy"' "$page" || fail "the new size is not in the page"

  # Without --images the copies are no longer made, and the clean takes them.
  expect_status 0 prsloom-site build --clean
  has_line "clean: removed out/img/hive-480w.png" out.log
  grep -qF '<img src="/img/hive.png" alt="A hive" />' "$page" || fail "the page kept its srcset"
}

case_broken_images_are_warnings() {
  blog_with_images
  printf '\x89PNG\r\n\x1a\nnot really' >static/img/hive.png
  head -c 300 static/img/comb.jpg >static/img/cut.jpg
  : >static/img/empty.webp
  expect_status 0 prsloom-site build --images 480 --clean
  has_line "images: copies of 1 made, 0 unchanged, 3 left without (see above)" out.log
  grep -q '^prsloom-site: static/img/hive.png: warning: no copies of this image: ' err.log || fail "$(cat err.log)"
  grep -q '^prsloom-site: static/img/cut.jpg: warning: no copies of this image: ' err.log || fail "$(cat err.log)"
  grep -q '^prsloom-site: static/img/empty.webp: warning: no copies of this image: the file is empty$' err.log || fail "$(cat err.log)"
  [ "$(wc -l <err.log)" = 3 ] || fail "more than a line a broken image: $(cat err.log)"
  grep -qF '<img src="/img/hive.png" alt="A hive" />' "$(page_of_post)" || fail "a broken image gained a srcset"
  [ -f out/img/comb-480w.jpg ] || fail "the good image has no copy"
}

# A page bundle's images: resized beside the place where prsloom-md copies
# them, next to their post's page, and given a srcset of relative addresses.
case_bundle_images_get_copies_beside_their_page() {
  blog_with_images
  printf -- '--permalink\n/:year/:slug/\n' >>prsloom-md.args
  mkdir -p posts/trip/pics
  printf -- '---\ntitle: A trip\ndate: 2026-04-01\n---\n\n![Bundle hive](hive.png)\n\n![Bundle comb](pics/comb.jpg)\n\n![Clash](clash.png)\n' \
    >posts/trip/index.md
  "$make_image" 1200 800 posts/trip/hive.png
  "$make_image" 900 600 posts/trip/pics/comb.jpg
  "$make_image" 600 400 posts/trip/clash.png
  "$make_image" 300 200 posts/trip/clash-480w.png  # the name of clash.png's copy
  expect_status 0 prsloom-site build --images 480 --clean
  has_line "images: copies of 5 made, 0 unchanged, 1 left without (see above)" out.log
  same_text() { [ "$1" = "$(cat "$2")" ] || fail "$2: $(cat "$2")"; }
  same_text "prsloom-site: posts/trip/clash.png: warning: no copies of this image: its copy 2026/trip/clash-480w.png would take the place of another file" err.log
  for copy in hive-480w.png hive-480w.webp hive-1200w.webp pics/comb-480w.jpg pics/comb-480w.webp \
              pics/comb-900w.webp clash-480w-300w.webp; do
    [ -f "out/2026/trip/$copy" ] || fail "no out/2026/trip/$copy: $(find out/2026/trip)"
  done
  local page=out/2026/trip/index.html
  grep -qF '<picture><source type="image/webp" srcset="hive-480w.webp 480w, hive-1200w.webp 1200w" sizes="(max-width: 1200px) 100vw, 1200px"><img src="hive.png" alt="Bundle hive" srcset="hive-480w.png 480w, hive.png 1200w" sizes="(max-width: 1200px) 100vw, 1200px" width="1200" height="800" loading="lazy" /></picture>' "$page" \
    || fail "no srcset for the bundle's hive.png: $(grep -o '<img[^>]*>' "$page")"
  grep -qF 'srcset="pics/comb-480w.jpg 480w, pics/comb.jpg 900w"' "$page" || fail "no srcset for pics/comb.jpg"
  grep -qF '<img src="clash.png" alt="Clash" />' "$page" || fail "an image left without copies changed"
  # Every address of every srcset names a file of the output.
  expect_status 0 prsloom-site check

  # Again: nothing made, nothing removed, the page the same.
  cp "$page" page.before
  expect_status 0 prsloom-site build --images 480 --clean
  has_line "images: copies of 0 made, 5 unchanged, 1 left without (see above)" out.log
  has_line "clean: 0 files removed from out" out.log
  cmp -s page.before "$page" || fail "the page changed on a build of no change"

  # A changed bundle image is made again.
  "$make_image" 1000 500 posts/trip/hive.png
  expect_status 0 prsloom-site build --images 480 --clean
  has_line "images: copies of 1 made, 4 unchanged, 1 left without (see above)" out.log
  grep -qF 'width="1000" height="500" loading="lazy"' "$page" || fail "the new size is not in the page"

  # The post moves: its files and their copies go with it, and the clean
  # takes the old ones.
  sed -i 's/^title: A trip$/title: A trip\nslug: journey/' posts/trip/index.md
  expect_status 0 prsloom-site build --images 480 --clean
  has_line "images: copies of 3 made, 2 unchanged, 1 left without (see above)" out.log
  has_line "clean: removed out/2026/trip/hive-480w.png" out.log
  grep -qF 'srcset="hive-480w.png 480w, hive.png 1000w"' out/2026/journey/index.html || fail "no srcset at the new place"
  [ ! -e out/2026/trip ] || fail "the old place stays: $(find out/2026/trip)"
  expect_status 0 prsloom-site check
}

# A usage error: status 2, before anything starts.
case_widths_refused_before_anything_starts() {
  blog_with_images
  for widths in 0 abc 480, 10001; do
    expect_status 2 prsloom-site build --images "$widths"
    grep -q '^prsloom-site: --images takes widths' err.log || fail "$widths: $(cat err.log)"
    [ -z "$(ls out)" ] || fail "--images $widths built: $(ls out)"
  done
  expect_status 2 prsloom-site build --images
  grep -q '^prsloom-site: --images needs widths' err.log || fail "$(cat err.log)"
  expect_status 2 prsloom-site check --images 480
}

# until_true WHAT COMMAND...: waits, at most a minute, for COMMAND to succeed.
until_true() {
  local what=$1 tries=0
  shift
  until "$@"; do
    tries=$((tries + 1)); [ $tries -lt 1200 ] || fail "$what: $(cat run.log run.err 2>/dev/null)"; sleep 0.05
  done
}
stop_watcher() {
  kill -TERM -- "-$watcher"
  wait "$watcher" || true
  watcher=
}
sized_page() { grep -qF "$1" "$(page_of_post)" 2>/dev/null; }

# The rebuilds of watch and serve make the copies and give the images their
# srcset as build does, and refuse bad widths as build does.
case_serve_and_watch_keep_the_copies() {
  blog_with_images
  for refused in "prsloom-watch --images 0" "prsloom-serve --images" "prsloom-site watch --images 480,x" \
                 "prsloom-site serve --images=10001"; do
    expect_status 2 timeout 10 $refused
    grep -q -- '--images' err.log || fail "$refused: $(cat err.log)"
    [ ! -e .prsloom-site.log ] || fail "$refused built the site"
  done
  setsid prsloom-site watch --images 480 --quiet >run.log 2>run.err </dev/null &
  watcher=$!
  until_true "no first build with copies" sized_page 'width="1200" height="800" loading="lazy"'
  [ -f out/img/hive-480w.webp ] || fail "watch made no copy"
  sleep 0.2
  printf '\nA line added while watching.\n' >>"$post"
  until_true "no rebuild after the post changed" sized_page 'A line added while watching.'
  sized_page 'srcset="/img/hive-480w.png 480w, /img/hive.png 1200w"' || fail "the rebuild dropped the srcset"
  "$make_image" 900 600 static/img/hive.png
  until_true "the changed image was not resized again" sized_page 'width="900" height="600" loading="lazy"'
  [ -f out/img/hive-900w.webp ] || fail "no copy of the new width"
  stop_watcher
  [ ! -s run.err ] || fail "warnings while watching: $(cat run.err)"

  needs_tool "prsloom-serve (Boost.Beast)" test -x "$bin/prsloom-serve"
  needs_tool curl command -v curl
  export no_proxy=127.0.0.1 NO_PROXY=127.0.0.1
  rm -f run.log  # its watching line is the watcher's, not the server's
  setsid prsloom-site serve --port 0 --images 480 >run.log 2>run.err </dev/null &
  watcher=$!
  until_true "no server" grep -q watching run.log
  local base page
  base=$(head -n 1 run.log) && base=${base%%/index.html*} && base=${base%/}
  page=$(page_of_post) && page=${page#out/}
  printf '\nA line added while serving.\n' >>"$post"
  until_true "no rebuild while serving" grep -q 'changed; built again' run.log
  curl -s --max-time 10 "$base/$page" >served.html
  grep -qF 'A line added while serving.' served.html || fail "the served page is not the new one"
  grep -qF 'srcset="/img/hive-480w.png 480w, /img/hive.png 900w"' served.html || fail "the served page lost its srcset"
  [ "$(curl -s --max-time 10 -o /dev/null -w '%{http_code}' "$base/img/hive-480w.webp")" = 200 ] \
    || fail "the copy is not served"
  stop_watcher
}

"case_$case_name"
