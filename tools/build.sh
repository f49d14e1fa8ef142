#!/usr/bin/env bash
# Configures and builds into build/. Arguments are passed to the build step,
# e.g. "--target greeting".
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# Release: what the package ships (stripped, so debug information would be
# thrown away), and built in half the time.
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build" -j"$(nproc)" "$@"
