#!/usr/bin/env bash
# Configures and builds into build/. Arguments are passed to the build step,
# e.g. "--target greeting".
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" -j"$(nproc)" "$@"
