#!/usr/bin/env bash
# Documentation and the example: the man page renders without warnings and
# carries the project's version, the README's links resolve, and the example
# command builds the site without touching the source tree.
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/lib.sh
ensure_packages groff-base

for page in docs/prsloom.1 docs/prsloom-watch.1 docs/prsloom-serve.1 docs/prsloom-md.1 \
  docs/prsloom-site.1; do
  warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
  if [ -n "$warnings" ]; then
    echo "$page renders with warnings:"; echo "$warnings"; exit 1
  fi
done

version=$(sed -n 's/^project(prsloom VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
if ! grep -q "^\.TH PRSLOOM 1 .*\"prsloom $version\"" docs/prsloom.1; then
  echo "docs/prsloom.1 does not name version $version in its footer"; exit 1
fi

for link in $(grep -o '](\([^)#:]*\))' README.md | sed 's/^](\(.*\))$/\1/'); do
  [ -e "$link" ] || { echo "README.md links to a missing file: $link"; exit 1; }
done

cmake --workflow --preset example
# The build folder holds every man page with the version in its footer.
for page in docs/*.1; do
  grep -q "^\.TH .*\"prsloom $version\"" "build/default/man/${page#docs/}" ||
    { echo "build/default/man/${page#docs/} does not name version $version"; exit 1; }
done
for program in prsloom prsloom-watch prsloom-serve prsloom-md prsloom-site; do
  [ -x "build/default/$program" ] || { echo "the example preset did not build $program"; exit 1; }
done
index=build/default/example-site/out/index.html
[ -s "$index" ] || { echo "the example did not make $index"; exit 1; }
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  dirty=$(git status --porcelain --untracked-files=all -- examples)
  [ -z "$dirty" ] || { echo "the example changed the source tree:"; echo "$dirty"; exit 1; }
fi
