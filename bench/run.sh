#!/usr/bin/env bash
# Builds and runs every benchmark: decoding speed (decode_bench), then the
# running greeting against its floor program (program_bench: frame cost,
# start-up, peak memory and a 10-minute memory run; --quick leaves the
# 10-minute run out).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/tools/install-deps.sh"
# A build folder of their own, so that the tests' build stays without them.
build="$root/build-bench"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGREETING_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target decode_bench process_bench program_bench
"$build/bench/decode_bench" --benchmark_color=false
"$build/bench/process_bench" "$build"
"$build/bench/program_bench" "$@"
