#!/usr/bin/env bash
# Fuzz smoke: builds the libFuzzer targets, replays every checked-in seed
# corpus, then fuzzes the targets side by side for about a minute each.
# A crash, a sanitizer report, a leak, a mismatch against a target's model, a
# run over 2 s or over 2 GiB fails the step; what the fuzzer found is kept
# under the step's temporary folder and named in the log.
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/lib.sh
ensure_packages clang libclang-rt-14-dev cmake ninja-build
# prsloom-md's target needs the Markdown library, prsloom-site's the HTML parser.
ensure_packages libcmark-gfm-dev libcmark-gfm-extensions-dev libsource-highlight-dev libgumbo-dev
# The document readers: YAML, TOML and JSON.
ensure_packages libfyaml-dev libtomlplusplus-dev nlohmann-json3-dev
# The CSV reader of data files.
ensure_packages libcsv-dev
# The image library of prsloom-site build --images.
ensure_packages libvips-dev

targets=(expand_text line_reader output_filters run_program md_roundtrip site_scan tag_rewrite serve_request
         yaml_reader toml_reader json_reader math_spans csv_reader image_resize)
seconds=${PRSLOOM_FUZZ_SECONDS:-60}

cmake --workflow --preset fuzz
bin=build/fuzz/fuzz
export LSAN_OPTIONS="suppressions=$PWD/fuzz/lsan-suppressions.txt${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

work=$(mktemp -d "${TMPDIR:-/tmp}/prsloom-ci-fuzz-XXXXXX")
echo "fuzz work folder: $work"
# The targets make their own scratch folders under TMPDIR; on a tmpfs the two
# that write files run twice as fast.
scratch=$work
[ -d /dev/shm ] && [ -w /dev/shm ] && scratch=$(mktemp -d /dev/shm/prsloom-ci-fuzz-XXXXXX)
export TMPDIR=$scratch/tmp
mkdir -p "$TMPDIR"
trap 'rm -rf "$TMPDIR"; [ "$scratch" = "$work" ] || rmdir "$scratch"' EXIT
limits=(-timeout=2 -rss_limit_mb=2048)

status=0
for t in "${targets[@]}"; do
  if ! "$bin/${t}_fuzz" "${limits[@]}" -runs=0 "fuzz/corpus/$t" >"$work/$t-replay.log" 2>&1; then
    echo "replay of fuzz/corpus/$t failed:"; tail -n 40 "$work/$t-replay.log"
    status=1
  fi
done
[ "$status" -eq 0 ] || exit 1
echo "replayed the seed corpora: $(ls fuzz/corpus/*/ | grep -vc -e ':$' -e '^$') inputs"

# New inputs go to a copy of the corpus, never to the checked-in one.
pids=()
for t in "${targets[@]}"; do
  mkdir -p "$work/corpus/$t" "$work/found/$t"
  cp fuzz/corpus/"$t"/* "$work/corpus/$t/"
  dict=()  # a target without a dictionary of its own goes without one
  [ -f "fuzz/$t.dict" ] && dict=(-dict="fuzz/$t.dict")
  "$bin/${t}_fuzz" "${limits[@]}" -max_total_time="$seconds" -print_final_stats=1 \
    "${dict[@]}" -artifact_prefix="$work/found/$t/" "$work/corpus/$t" \
    >"$work/$t.log" 2>&1 &
  pids+=($!)
done
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then
    echo "$t: $(grep -m1 -E '^#[0-9]+[[:space:]]+DONE' "$work/$t.log" || tail -n 1 "$work/$t.log")"
  else
    echo "$t: FINDING (exit status $?); inputs in $work/found/$t:"
    ls -l "$work/found/$t"
    tail -n 60 "$work/$t.log"
    status=1
  fi
done
exit "$status"
