#!/usr/bin/env bash
# Fuzz smoke: builds the libFuzzer targets, replays every checked-in seed
# corpus, then fuzzes every target for its share of about a minute of the
# machine's cores: one target a core at a time, so that a target has its core
# to itself and its 2 s limit for an input means 2 s of its own. With a core
# for every target, each fuzzes for the whole minute, side by side; on two
# cores, each for 10 s (7 rounds of 2).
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
# PRSLOOM_FUZZ_SECONDS: the minute the targets share; PRSLOOM_FUZZ_JOBS: the
# targets that fuzz at once (the cores this step may use).
budget=${PRSLOOM_FUZZ_SECONDS:-60}
jobs=${PRSLOOM_FUZZ_JOBS:-$(nproc)}
[ "$jobs" -le ${#targets[@]} ] || jobs=${#targets[@]}
[ "$jobs" -ge 1 ] || jobs=1
seconds=$((budget * jobs / ${#targets[@]}))
[ "$seconds" -ge 10 ] || seconds=10
[ "$seconds" -le "$budget" ] || seconds=$budget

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
echo "fuzzing ${#targets[@]} targets, $jobs at a time, $seconds s each"
fuzz_one() {
  local t=$1 dict=()  # a target without a dictionary of its own goes without one
  mkdir -p "$work/corpus/$t" "$work/found/$t"
  cp fuzz/corpus/"$t"/* "$work/corpus/$t/"
  [ -f "fuzz/$t.dict" ] && dict=(-dict="fuzz/$t.dict")
  "$bin/${t}_fuzz" "${limits[@]}" -max_total_time="$seconds" -print_final_stats=1 \
    "${dict[@]}" -artifact_prefix="$work/found/$t/" "$work/corpus/$t" >"$work/$t.log" 2>&1
}
report() {  # TARGET STATUS
  if [ "$2" -eq 0 ]; then
    echo "$1: $(grep -m1 -E '^#[0-9]+[[:space:]]+DONE' "$work/$1.log" || tail -n 1 "$work/$1.log")"
  else
    echo "$1: FINDING (exit status $2); inputs in $work/found/$1:"
    ls -l "$work/found/$1"
    tail -n 60 "$work/$1.log"
    status=1
  fi
}
# A target starts as soon as one before it ends; each is reported in the
# order of the list, once it and those before it have ended.
declare -A pid_of=()
next=0 reported=0
while [ "$reported" -lt ${#targets[@]} ]; do
  while [ "$next" -lt ${#targets[@]} ] && [ ${#pid_of[@]} -lt "$jobs" ]; do
    fuzz_one "${targets[$next]}" &
    pid_of[$next]=$!
    next=$((next + 1))
  done
  t=${targets[$reported]}
  code=0
  wait "${pid_of[$reported]}" || code=$?
  unset "pid_of[$reported]"
  report "$t" "$code"
  reported=$((reported + 1))
done
exit "$status"
