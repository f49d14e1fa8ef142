#!/usr/bin/env bash
# Configures and builds into build/. Arguments are passed to the build step,
# e.g. "--target greeting".
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# Release: what the package ships (stripped, so debug information would be
# thrown away), and built in half the time.
# GREETING_TESTS=OFF and GREETING_RECORDER=OFF (tools/run-greeting.sh) build
# the greeting without what only the tests and greeting-record need.
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DGREETING_TESTS="${GREETING_TESTS:-ON}" \
  -DGREETING_RECORDER="${GREETING_RECORDER:-ON}" >/dev/null
cmake --build "$root/build" -j"$(nproc)" "$@"
