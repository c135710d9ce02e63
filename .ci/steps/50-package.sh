#!/usr/bin/env bash
# The Debian package: built twice from two copies of the tree in two folders
# with one SOURCE_DATE_EPOCH, and the two .deb files must be the same bytes;
# lintian finds no error in it; unpacked into a scratch root, the installed
# program builds the installed example site into the pages the tests expect.
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/lib.sh
# dpkg-dev and file: CPack finds the shared libraries the program needs with them.
ensure_packages lintian dpkg-dev file
# prsloom-md and prsloom-site go into the package; they need the Markdown
# library, the code highlighter and the HTML parser.
ensure_packages libcmark-gfm-dev libcmark-gfm-extensions-dev libsource-highlight-dev libgumbo-dev

# The time of the last commit, or the release date in the changelog.
if epoch=$(git log -1 --format=%ct 2>/dev/null) && [ -n "$epoch" ]; then :; else
  release=$(sed -n 's/^## \[[0-9.]*\] - \([0-9-]*\)$/\1/p' CHANGELOG.md | head -1)
  epoch=$(date -u -d "$release" +%s)
fi
export SOURCE_DATE_EPOCH=$epoch

work=$(mktemp -d "${TMPDIR:-/tmp}/prsloom-package.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Two source trees at different paths, each with its own build folder; the
# second built with another umask, time zone and locale.
for side in first second-build; do
  mkdir -p "$work/$side/prsloom"
  tar --exclude=./build --exclude=./.git -cf - . | tar -C "$work/$side/prsloom" -xf -
  (
    cd "$work/$side/prsloom"
    if [ "$side" != first ]; then umask 0027; export TZ=Pacific/Kiritimati LC_ALL=C.UTF-8; fi
    cmake --workflow --preset package >"$work/$side.log" 2>&1
  ) || {
    cat "$work/$side.log"; echo "the package build in $side failed"; exit 1
  }
done
debs=("$work"/first/prsloom/build/package/prsloom_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "no single .deb was made: ${debs[*]}"; exit 1; }
deb=${debs[0]}
other=$work/second-build/prsloom/build/package/${deb##*/}
if ! cmp "$deb" "$other"; then
  echo "two builds with SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH gave different packages"
  exit 1
fi
echo "reproducible: ${deb##*/}, $(stat -c %s "$deb") bytes, sha256 $(sha256sum <"$deb" | cut -c1-16)..."

version=$(sed -n 's/^project(prsloom VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || { echo "the package is not version $version"; exit 1; }

# lintian exits non-zero on errors; warnings are shown but pass.
lintian --allow-root --fail-on error "$deb"

root=$work/root
dpkg -x "$deb" "$root"
for path in usr/bin/prsloom usr/bin/PrsLoom usr/bin/prsloom-watch usr/bin/prsloom-serve \
  usr/bin/prsloom-md usr/share/man/man1/prsloom-md.1.gz usr/bin/prsloom-site \
  usr/share/man/man1/prsloom-site.1.gz usr/share/doc/prsloom/examples/blog/all.mak \
  usr/share/man/man1/prsloom.1.gz usr/share/man/man1/prsloom-watch.1.gz \
  usr/share/man/man1/prsloom-serve.1.gz usr/share/doc/prsloom/manual.md \
  usr/share/doc/prsloom/copyright usr/share/doc/prsloom/changelog.gz usr/share/doc/prsloom/CHANGELOG.md \
  usr/share/bash-completion/completions/prsloom usr/share/zsh/vendor-completions/_prsloom; do
  [ -e "$root/$path" ] || { echo "the package lacks /$path"; exit 1; }
done
for page in "$root"/usr/share/man/man1/prsloom*.1.gz; do
  zcat "$page" | grep -q "^\.TH PRSLOOM[-A-Z]* 1 .*\"prsloom $version\"" ||
    { echo "the installed man page ${page##*/} does not name version $version"; exit 1; }
done
zcat "$root/usr/share/doc/prsloom/changelog.gz" | head -1 | grep -q "^prsloom ($version) " ||
  { echo "the Debian changelog does not start with version $version"; exit 1; }

# The installed example, built by the installed program, as the end-to-end test expects it.
site=$work/site
cp -r "$root/usr/share/doc/prsloom/examples/site" "$site"
expected=tests/e2e/examples/site
mapfile -t args <"$expected/args"
(cd "$site" && "$root/usr/bin/prsloom" "${args[@]}") >"$work/stdout"
cmp "$expected/stdout" "$work/stdout" || { echo "the installed program printed another log"; exit 1; }
(cd "$expected/files" && find . -type f) | while IFS= read -r page; do
  cmp "$expected/files/$page" "$site/$page" || { echo "the installed program made another $page"; exit 1; }
done
(cd "$site" && "$root/usr/bin/PrsLoom" '/?' >"$work/help") || { echo "PrsLoom '/?' failed"; exit 1; }
grep -q '^Velmora Pressloom v' "$work/help" || { echo "PrsLoom '/?' shows no version line"; exit 1; }
echo "the installed prsloom built the installed example site: $(cd "$expected/files" && find . -type f | wc -l) pages as expected"

# The installed blog, converted by the installed prsloom-md and built by the
# installed prsloom, as its end-to-end test expects it.
blog=$work/blog
cp -r "$root/usr/share/doc/prsloom/examples/blog" "$blog"
expected=tests/md/blog/expect
(cd "$blog" && "$root/usr/bin/prsloom-md" @prsloom-md.args && "$root/usr/bin/prsloom") >"$work/blog-stdout"
cmp "$expected/stdout" "$work/blog-stdout" || { echo "the installed blog printed another log"; exit 1; }
(cd "$expected/files" && find . -type f) | while IFS= read -r page; do
  cmp "$expected/files/$page" "$blog/$page" || { echo "the installed programs made another blog $page"; exit 1; }
done
echo "the installed prsloom-md and prsloom built the installed blog: $(cd "$expected/files" && find . -type f | wc -l) files as expected"

# A new blog from the installed prsloom-site, built with the installed
# programs beside it and checked.
(cd "$work" && "$root/usr/bin/prsloom-site" new new-blog --blog >/dev/null)
(cd "$work/new-blog" && PATH="$root/usr/bin:$PATH" "$root/usr/bin/prsloom-site" build --clean >"$work/site-build" &&
  "$root/usr/bin/prsloom-site" check --orphans >"$work/site-check") ||
  { cat "$work/site-build" "$work/site-check" 2>/dev/null; echo "the installed prsloom-site failed"; exit 1; }
echo "the installed prsloom-site made, built and checked a new blog: $(tail -1 "$work/site-build")"
