# Shared by .ci/run and the steps: installs Debian packages that are missing,
# with one 'apt-get update' per CI run at most. .ci/run names a fresh marker
# folder for its run, so a marker left by an earlier run never stands for
# package lists that are gone.
ensure_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local marker="${PRSLOOM_CI_STATE:-/tmp}/.prsloom-ci-apt-updated"
  if [ ! -e "$marker" ]; then
    apt-get update
    touch "$marker"
  fi
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
}

# seed_test_costs TREE: ctest starts the tests that took longest first when
# it knows their times, and a fresh tree knows none; a sanitizer tree takes
# the times of CI's test run in build/default, so that its slowest tests start
# first instead of when their turn in the list comes, and the run ends sooner.
# Which tests run, and how, stays the same.
seed_test_costs() {
  local from=${PRSLOOM_CI_BUILD:-build/default}/Testing/Temporary/CTestCostData.txt
  local to=$1/Testing/Temporary
  [ -f "$from" ] && [ ! -e "$to/CTestCostData.txt" ] || return 0
  mkdir -p "$to" && cp "$from" "$to/"
}
