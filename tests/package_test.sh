#!/usr/bin/env bash
# The Debian package, as a user meets it: built with CPack, installed with
# apt-get (which pulls its dependencies), photos turned into face pictures
# by an ordinary user, the menu's command started on an X display, the
# user's pictures seen on the cube, and the package removed without a trace.
# Needs root or sudo; exits 77 (skipped) without.
set -euo pipefail
build="$1"
as_root=()
if [ "$(id -u)" -ne 0 ]; then
  sudo -n true 2>/dev/null || { echo "needs root or sudo without a password"; exit 77; }
  as_root=(sudo -n)
fi
# shellcheck source=tools/apt.sh
source "$(dirname "$0")/../tools/apt.sh"
if dpkg-query -W -f='${Status}' greeting 2>/dev/null | grep -q "ok installed"; then
  echo "a greeting package is installed already; remove it first"
  exit 1
fi

# The user reads and writes here, so it is made in /tmp, which every user
# may pass through, whatever TMPDIR says (a private one is mode 0700).
work="$(mktemp -d /tmp/greeting-package-XXXXXX)"
chmod 755 "$work"
pids=()
# Ends what the test started; whatever has not gone after 5 s is killed.
stop_started() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  pids=()
}
cleanup() {
  stop_started
  if dpkg-query -W -f='${Status}' greeting 2>/dev/null | grep -q "ok installed"; then
    apt_get purge -y -qq greeting >/dev/null 2>&1 || true
  fi
  "${as_root[@]}" rm -rf "$work"
}
trap cleanup EXIT

echo "== Building the package"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >/dev/null
deb=("$work"/package/greeting_*.deb)
[ -f "${deb[0]}" ] || { echo "no package was made"; ls "$work/package"; exit 1; }
depends="$(dpkg-deb -f "${deb[0]}" Depends)"
for needed in libqt6gui6 libqt6widgets6 libgl1 qt6-qpa-plugins libavcodec59 libavformat59 libegl1; do
  grep -q "$needed" <<<"$depends" || { echo "Depends lacks $needed: $depends"; exit 1; }
done
contents="$(dpkg-deb -c "${deb[0]}")"
for file in usr/bin/greeting usr/bin/greeting-check usr/bin/greeting-pictures usr/bin/greeting-record \
            usr/libexec/greeting/greeting-start \
            usr/share/applications/greeting.desktop usr/share/metainfo/org.example.greeting.metainfo.xml \
            usr/share/man/man1/greeting-pictures.1.gz usr/share/man/man1/greeting-record.1.gz \
            usr/share/icons/hicolor/128x128/apps/greeting.png \
            usr/share/greeting/images/6.bmp; do
  grep -q " ./$file\$" <<<"$contents" || { echo "the package lacks $file"; exit 1; }
done

echo "== Installing it with apt-get"
apt_get install -y -qq "${deb[0]}" >/dev/null
installed=()
mapfile -t installed < <(dpkg -L greeting)

# An ordinary user: nobody, with a home of the test's own; the current user
# when that is not root.
user="$(id -un)"
[ "$(id -u)" -ne 0 ] || user=nobody
home="$work/home"
mkdir -p "$home" "$work/runtime"
chmod 700 "$work/runtime"
"${as_root[@]}" chown "$user" "$home" "$work/runtime"
as_user() { "${as_root[@]}" runuser -u "$user" -- env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$work/runtime" "$@"; }
[ "$(id -u)" -eq 0 ] || as_user() { env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$work/runtime" "$@"; }

echo "== The user's photos"
convert -size 96x64 xc:'rgb(240,200,10)' "$work/gold.png"
convert -size 64x80 xc:'rgb(20,180,170)' -quality 95 "$work/teal.jpg"
as_user greeting-pictures "$work/gold.png" "$work/teal.jpg" --size 64
for face in 1 2 3 4 5 6; do
  [ -f "$home/.local/share/greeting/images/$face.bmp" ] || { echo "no face $face in the user's folder"; exit 1; }
done

echo "== The user's greeting as a GIF, with no display"
as_user sh -c 'cd "$HOME/.local/share/greeting" && greeting-record greeting.gif --size 96x80' >/dev/null
[ "$(head -c 6 "$home/.local/share/greeting/greeting.gif")" = GIF89a ] || { echo "greeting-record made no GIF"; exit 1; }

echo "== The menu's command on an X display"
exec 3> >(cat >"$work/display")
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
pids+=($!)
exec 3>&-
for _ in $(seq 300); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start"; exit 1; }
display=":$(cat "$work/display")"
DISPLAY="$display" XDG_CACHE_HOME="$work/cache" openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
command="$(sed -n 's/^Exec=//p' /usr/share/applications/greeting.desktop)"
as_user DISPLAY="$display" $command >"$work/greeting.log" 2>&1 &
pids+=($!)
# The greeting's shown window. A window of the program's class can be gone
# before the search has asked about it, which ends the search with an X
# error (seen on a busy machine), so a search that fails is tried again.
window=""
for _ in $(seq 300); do
  window="$(DISPLAY="$display" xdotool search --onlyvisible --class greeting 2>/dev/null | head -n 1)" || true
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "no greeting window on $display"; cat "$work/greeting.log"; exit 1; }
# The user's teal photo is on faces 2, 4 and 6 (two photos fill the faces
# in turn), one of each pair of opposite faces, so it shows in most of the
# cube's turn: look until a screenshot of the window has plenty of it. Each
# look is one ImageMagick pass, quick enough to see the turn at many points.
teal=0
for _ in $(seq 60); do
  teal="$(DISPLAY="$display" import -window "$window" -depth 8 miff:- |
          convert - -fuzz 12% -fill black +opaque 'rgb(20,180,170)' -fill white -opaque 'rgb(20,180,170)' \
                  -format '%[fx:int(mean*w*h+0.5)]' info:)" || teal=0
  [ "$teal" -ge 500 ] && break
  sleep 0.2
done
if [ "$teal" -lt 500 ]; then
  echo "in 60 looks the window never showed 500 pixels of the user's teal photo (the last look: $teal)"
  echo "window $window \"$(DISPLAY="$display" xdotool getwindowname "$window")\"; the screen's commonest colours:"
  DISPLAY="$display" import -window root -depth 8 -format %c histogram:info:- | sort -rn | head -n 5 || true
  echo "windows of the greeting:"
  DISPLAY="$display" xwininfo -root -tree | grep -F '("greeting"' || true
  cat "$work/greeting.log"
  exit 1
fi
echo "the user's photo is on the cube ($teal teal pixels)"

echo "== Removing the package"
stop_started
apt_get purge -y -qq greeting >/dev/null
if dpkg-query -W -f='${Status}' greeting 2>/dev/null | grep -q "installed"; then echo "still installed"; exit 1; fi
for path in "${installed[@]}"; do
  [ "$path" != "/." ] || continue
  if [ -d "$path" ] && [ ! -L "$path" ]; then
    dpkg -S "$path" >/dev/null 2>&1 || { echo "left behind: $path"; exit 1; }
  elif [ -e "$path" ] || [ -L "$path" ]; then
    echo "left behind: $path"
    exit 1
  fi
done
echo "the package came, worked and went"
