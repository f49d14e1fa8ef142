#!/usr/bin/env bash
# tools/install-deps.sh's two sets: what building and running the greeting
# needs holds nothing that only the tests or the other editions use, and the
# tests' set holds all of it.
set -euo pipefail
script="$(dirname "$0")/../tools/install-deps.sh"
run="$(bash "$script" --list)"
tests="$(bash "$script" --list --tests)"
failed=0
for package in chromium wine wine64 fonts-wine g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix nsis \
               weston sway grim clang libclang-rt-14-dev libgtest-dev libbenchmark-dev ffmpeg gifsicle \
               libavcodec-dev xdotool; do
  if grep -qx -- "$package" <<<"$run"; then
    echo "the set for building and running the greeting holds $package"
    failed=1
  fi
  grep -qx -- "$package" <<<"$tests" || { echo "the tests' set lacks $package"; failed=1; }
done
while read -r package; do
  grep -qx -- "$package" <<<"$tests" || { echo "the tests' set lacks $package, which the greeting needs"; failed=1; }
done <<<"$run"
[ "$failed" -eq 0 ] && echo "1 passed, 0 failed"
exit "$failed"
