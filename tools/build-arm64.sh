#!/usr/bin/env bash
# Builds the greeting for Linux on arm64 (Raspberry Pi OS, ARM laptops) into
# build-arm64/: greeting, greeting-check, greeting-pictures, greeting-record, the reader's
# tests, and the arm64 Debian package (greeting_*_arm64.deb). Installs what
# it needs first: Debian's cross compiler, Qt 6 and Mesa for arm64 through
# multiarch, and qemu-user, which runs the arm64 programs here; with
# --install-only, only that.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-arm64"

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
# shellcheck source=tools/apt.sh
source "$root/tools/apt.sh"
packages=(g++-aarch64-linux-gnu qemu-user qt6-base-dev qt6-base-dev:arm64 libgl-dev:arm64 libqt6opengl6-dev:arm64
          qt6-qpa-plugins:arm64 libgl1-mesa-dri:arm64 libglx-mesa0:arm64 libgtest-dev:arm64 dpkg-dev
          libegl-dev:arm64 libavcodec-dev:arm64 libavformat-dev:arm64 libswscale-dev:arm64
          libavutil-dev:arm64)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  dpkg --print-foreign-architectures | grep -qx arm64 || "${as_root[@]}" dpkg --add-architecture arm64
  apt_get update -qq
  # Multiarch keeps a library's two architectures at one version, so apt may
  # upgrade an x86-64 library or two; it must remove nothing.
  apt_get install -y -qq --no-install-recommends --no-remove \
    "${missing[@]}" >/dev/null
fi
# --install-only: what it needs, and nothing built.
[ "${1:-}" != --install-only ] || exit 0

# The picture maker and the tests' discovery run under qemu-aarch64
# (CMake's cross-compiling emulator); installing builds only what the
# package holds.
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/tools/aarch64-linux-gnu.cmake" -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target greeting greeting-probe greeting-check greeting-pictures greeting-record \
  default-pictures bmp_test messages_test
(cd "$build" && rm -f greeting_*.deb && cpack -G DEB >/dev/null)
echo "Built $(ls "$build"/greeting_*_arm64.deb)"
