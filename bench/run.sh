#!/usr/bin/env bash
# Builds and runs every benchmark: decoding speed (decode_bench), then the
# running greeting against its floor program (program_bench: frame cost,
# start-up, peak memory and a 10-minute memory run; --quick leaves the
# 10-minute run out), then greeting-record against an encode-only floor
# (record_bench), then the Windows edition under Wine (windows_bench),
# then the web page's load (web_bench.mjs).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/tools/install-deps.sh" --tests
# A build folder of their own, so that the tests' build stays without them.
build="$root/build-bench"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGREETING_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target decode_bench process_bench program_bench windows_bench record_bench \
  greeting-record greeting-pictures default-pictures
"$build/bench/decode_bench" --benchmark_color=false
"$build/bench/process_bench" "$build"
"$build/bench/program_bench" "$@"
# greeting-record against encoding the same frames alone.
"$build/bench/record_bench" "$build"
# The Windows edition under Wine, against its floor built with it.
bash "$root/tools/build-windows.sh" >/dev/null
cmake -S "$root" -B "$root/build-windows" -DGREETING_BENCH=ON >/dev/null
cmake --build "$root/build-windows" -j"$(nproc)" --target greeting-floor-wgl >/dev/null
"$build/bench/windows_bench" "$root/build-windows" "$root/build-windows32"
# The web page: load to first frame in a fresh headless Chromium and in one
# already running, and bytes sent.
bash "$root/tools/build-web.sh" >/dev/null
node --experimental-websocket "$root/bench/web_bench.mjs" "$root/build-web" 15
# The maker page: the GIF and the video made in the page against
# greeting-record, and six 12-megapixel photos to the live cube.
node --experimental-websocket "$root/bench/maker_bench.mjs" "$root/build-web" "$build" 5
# greeting-record's GIF against gifski's (npm's package, pinned in
# bench/peers), on the default pictures and on photo-like ones.
(cd "$root/bench/peers" && npm ci --no-audit --no-fund --loglevel=error)
node "$root/bench/gif_bench.mjs" "$build"
