#!/usr/bin/env bash
# Sets up, builds and runs every test. The tests start their own X servers
# (Xvfb) and window manager (openbox).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/tools/install-deps.sh"
bash "$root/tools/build.sh" -DGREETING_TESTS=ON
cd "$root/build"
ctest -j2 --output-on-failure
