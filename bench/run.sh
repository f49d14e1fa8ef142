#!/usr/bin/env bash
# Builds and runs every benchmark: decoding speed (decode_bench), then the
# running greeting against its floor program (program_bench: frame cost,
# start-up, peak memory and a 10-minute memory run; --quick leaves the
# 10-minute run out).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/tools/install-deps.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGREETING_BENCH=ON >/dev/null
cmake --build "$root/build" -j"$(nproc)" --target decode_bench program_bench
"$root/build/bench/decode_bench" --benchmark_color=false
"$root/build/bench/program_bench" "$@"
