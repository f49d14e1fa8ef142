# shellcheck shell=bash disable=SC2154  # as_root is the caller's
# Sourced: apt_get, apt-get as the project's scripts run it, through the
# caller's as_root (empty, sudo or sudo -n), without questions, and waiting
# up to 5 minutes for another apt at work (a fresh machine's own upgrades at
# its start) instead of failing on its lock. apt waits for dpkg's lock when
# asked to; for the package lists' lock, which update takes, it has no such
# wait, so update is tried again while that lock is held.
apt_get() {
  if [ "${1:-}" != update ]; then
    DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get -o DPkg::Lock::Timeout=300 "$@"
    return
  fi
  local errors=""
  for _ in $(seq 60); do
    { errors="$("${as_root[@]}" apt-get "$@" 2>&1 1>&3)"; } 3>&1 && return 0
    grep -q "Could not get lock" <<<"$errors" || break
    sleep 5
  done
  printf '%s\n' "$errors" >&2
  return 1
}
