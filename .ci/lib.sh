# Shared by .ci/run and the steps: installs Debian packages that are missing,
# with one 'apt-get update' per CI run at most.
ensure_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ ! -e /tmp/.prsloom-ci-apt-updated ]; then
    apt-get update
    touch /tmp/.prsloom-ci-apt-updated
  fi
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
}
