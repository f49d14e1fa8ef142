#!/usr/bin/env bash
# Builds the greeting on the layer with no screen into build-headless/: no
# Qt and no display server, GL through Mesa's EGL offscreen. Its tests run
# where no desktop exists. Installs what is missing (Debian 12) first.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/tools/install-deps.sh" g++ cmake make libegl-dev libegl-mesa0 libgl-dev libgl1-mesa-dri libgtest-dev \
  pkg-config libavcodec-dev libavformat-dev libswscale-dev libavutil-dev libwebp-dev
cmake -S "$root" -B "$root/build-headless" -DCMAKE_BUILD_TYPE=Release -DGREETING_BACKEND=headless >/dev/null
cmake --build "$root/build-headless" -j"$(nproc)" "$@"
