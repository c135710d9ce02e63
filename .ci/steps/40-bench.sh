#!/usr/bin/env bash
# Benchmarks: the bench preset builds (the program in Release, the
# micro-benchmarks and the floor programs), every micro-benchmark runs very
# briefly, and each floor program runs once on a small input. A smoke test
# only: the side-by-side comparison is `cmake --workflow --preset bench`.
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/lib.sh
ensure_packages cmake g++ ninja-build libbenchmark-dev libgumbo-dev pkg-config
# prsloom-md and the Markdown library's own program, for md_compare.py.
ensure_packages libcmark-gfm-dev libcmark-gfm-extensions-dev cmark-gfm python3 libsource-highlight-dev
ensure_packages hyperfine time
ensure_packages libfyaml-dev libtomlplusplus-dev nlohmann-json3-dev

cmake --preset bench
cmake --build --preset bench

build=build/bench
"$build/bench/micro_bench" --benchmark_min_time=0.01 --benchmark_format=console
# prsloom-site check on hostile pages, within its bounds of time and memory.
if [ -x "$build/bench/site_check_bench" ]; then
  "$build/bench/site_check_bench" --benchmark_format=console
else
  echo "prsloom-site was not built (no gumbo): no check benchmark"
  [ "${CI:-}" != true ] || exit 1
fi
# prsloom-md's front matter: linear in its keys, hostile shapes within their bound.
if [ -x "$build/bench/front_matter_bench" ]; then
  "$build/bench/front_matter_bench" --benchmark_format=console
else
  echo "prsloom-md was not built: no front matter benchmark"
  [ "${CI:-}" != true ] || exit 1
fi
# prsloom-site's static copy of a large file, within its bound of memory.
"$build/bench/site_copy_bench" --benchmark_format=console

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'one\ntwo\n' > "$work/pages.lst"
mkdir "$work/pieces" "$work/out"
printf '<P>' > "$work/pieces/piece0"
printf '</P>  <B>' > "$work/pieces/piece1"
printf '</B>\r\n' > "$work/pieces/piece2"
printf 'x' > "$work/page.tpl"
"$build/bench/floor_pages" "$work/pages.lst" "$work/pieces" "$work/out/" "$work/page.tpl"
[ "$(cat "$work/out/two.html")" = "$(printf '<P>two</P>  <B>two</B>\r\n')" ] ||
  { echo "floor_pages wrote the wrong page"; exit 1; }
printf 'a=1\nbb=22\n' > "$work/defs.txt"
printf 'x^a^y^bb^z' > "$work/big.tpl"
"$build/bench/floor_expand" "$work/defs.txt" "$work/big.tpl" "$work/expanded"
[ "$(cat "$work/expanded")" = "x1y22z" ] || { echo "floor_expand expanded wrongly"; exit 1; }
"$build/bench/floor_filter" c2l "$work/out/two.html" "$work/filtered"
[ "$(cat "$work/filtered")" = "<p>two</p> <b>two</b> " ] || { echo "floor_filter filtered wrongly"; exit 1; }
mkdir "$work/out-lean"
"$build/bench/floor_pages_lean" "$work/pages.lst" "$work/pieces" "$work/out-lean" "$work/page.tpl"
cmp "$work/out/two.html" "$work/out-lean/two.html" || { echo "floor_pages_lean wrote the wrong page"; exit 1; }
"$build/bench/floor_expand_mapped" "$work/defs.txt" "$work/big.tpl" "$work/expanded-mapped"
cmp "$work/expanded" "$work/expanded-mapped" || { echo "floor_expand_mapped expanded wrongly"; exit 1; }
for mode in c2 l c2l; do
  "$build/bench/floor_filter" $mode "$work/out/two.html" "$work/filtered-$mode"
  "$build/bench/floor_filter_mapped" $mode "$work/out/two.html" "$work/mapped-$mode"
  cmp "$work/filtered-$mode" "$work/mapped-$mode" || { echo "floor_filter_mapped $mode filtered wrongly"; exit 1; }
done
"$build/bench/busy_memory" 16
# The Markdown blog beside its floor, without peers, on two small sizes.
python3 bench/compare.py --only W5 --posts 100,300 --peers none --no-install --runs 1 \
  --scratch "$work/compare"
# The full starter blog, checked whole, beside the floors on one core and on all.
python3 bench/compare.py --only W6 --full-posts 100 --peers none --no-install --runs 1 \
  --scratch "$work/compare"
# prsloom-md against cmark-gfm, on a small blog.
python3 bench/md_compare.py --md "$build/prsloom-md" --prsloom "$build/prsloom" --posts 200 --runs 1
echo "benchmarks built and run"

# prsloom-serve under load beside a plain static server, briefly; the full run
# is bench/serve_load.sh with its default 10 seconds.
ensure_packages wrk curl python3
if [ -x "$build/prsloom-serve" ]; then
  bash bench/serve_load.sh "$build/prsloom" "$build/prsloom-serve" 2
else
  echo "prsloom-serve was not built (no Boost.Beast): no load run"
  [ "${CI:-}" != true ] || exit 1
fi
