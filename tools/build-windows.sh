#!/usr/bin/env bash
# Builds the Windows editions with mingw-w64, each statically linked (no DLL
# beside the .exe): the 64-bit one into build-windows/, the 32-bit one into
# build-windows32/. Each holds greeting.exe, greeting-check.exe, the default
# pictures (greeting-folder/images), the tests' greeting-probe.exe and
# tests/window-tool.exe, and what a Windows user downloads: a zip
# (greeting-1.0-win64.zip) and an installer (greeting-1.0-win64.exe).
# Installs what is missing (Debian 12) first.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

bash "$root/tools/install-deps.sh" g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix nsis g++ cmake make

# The default pictures are made by a picture maker built for this machine.
host="$root/build-windows-host"
mkdir -p "$host"
g++ -std=c++20 -O2 -I"$root/tools" "$root/tools/make_pictures.cpp" "$root/tools/face_picture.cpp" -o "$host/make-pictures"

for edition in x86_64:build-windows i686:build-windows32; do
  arch="${edition%%:*}"
  out="$root/${edition#*:}"
  # Without the benchmarks, whatever a run of bench/run.sh left in the cache.
  cmake -S "$root" -B "$out" -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$root/tools/mingw-w64.cmake" \
    -DGREETING_WINDOWS_ARCH="$arch" -DGREETING_PICTURE_MAKER="$host/make-pictures" -DGREETING_BENCH=OFF >/dev/null
  cmake --build "$out" -j"$(nproc)"
  (cd "$out" && cpack -G ZIP >/dev/null && cpack -G NSIS >/dev/null)
  echo "Built $out: greeting.exe, greeting-check.exe, $(cd "$out" && ls greeting-*-win*.zip greeting-*-win*.exe | tr '\n' ' ')"
done
