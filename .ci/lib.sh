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
