#!/usr/bin/env bash
# Sets up, builds and starts the greeting from a folder with its pictures.
# Without a display it runs on a virtual one for a few seconds and saves a
# screenshot instead.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/tools/install-deps.sh"
GREETING_TESTS=OFF GREETING_RECORDER=OFF bash "$root/tools/build.sh" --target greeting greeting-check greeting-pictures default-pictures
cd "$root/build/greeting-folder"

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec "$root/build/greeting"
fi

echo "No display here: running the greeting on a virtual one for a few seconds."
shot="$root/build/greeting-screenshot.png"
display=:$(( 90 + RANDOM % 100 ))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
server=$!
# A session has a runtime folder of its own, which Qt asks for; this run
# gets one for its length.
runtime=""
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  runtime="$(mktemp -d)"
  chmod 700 "$runtime"
  export XDG_RUNTIME_DIR="$runtime"
fi
trap 'kill $server 2>/dev/null || true; [ -z "$runtime" ] || rm -rf "$runtime"' EXIT
for _ in $(seq 50); do DISPLAY=$display xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
DISPLAY=$display openbox --sm-disable >/dev/null 2>&1 &
sleep 0.5
DISPLAY=$display "$root/build/greeting" &
greeting=$!
sleep 4
DISPLAY=$display import -window root "$shot"
kill $greeting 2>/dev/null || true
echo "Screenshot saved to $shot"
