#!/usr/bin/env bash
# Sets up, builds and runs every test:
#  1. the reader, the loader, greeting-check and the message rules under
#     AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer
#     (clang), and the reader's libFuzzer target for about a minute from the bmpsuite
#     pictures;
#  2. all tests of the program: the order of events and the frames on the
#     layer with no screen and greeting-record's files decoded back, with no
#     display at all; the window ones on their own Xvfb displays
#     with openbox, which the tests start themselves, the web edition
#     (built into build-web/) in headless Chromium, and the Windows edition
#     (built into build-windows/ and build-windows32/) under Wine, and the
#     arm64 edition (built into build-arm64/) under qemu-user.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
suite="$root/../shared/bmpsuite"
# Each phase's heading says how long the run has taken so far.
phase() { printf '== [%d:%02d] %s\n' $((SECONDS / 60)) $((SECONDS % 60)) "$*"; }
bash "$root/tools/install-deps.sh" --tests

phase "Reader and loader under AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer"
CXX=clang++ cmake -S "$root" -B "$root/build-sanitize" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DGREETING_GUI=OFF -DGREETING_FUZZ=ON \
  -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer" >/dev/null
cmake --build "$root/build-sanitize" -j"$(nproc)"
(cd "$root/build-sanitize" && ASAN_OPTIONS=detect_leaks=1 ctest -j2 --output-on-failure)

# The fuzzer keeps one core busy for its minute; the desktop build takes
# the other meanwhile, and the fuzzer's result is awaited after it.
phase "Fuzzing the reader for ${GREETING_FUZZ_SECONDS:-60} s, beside the desktop build"
corpus="$(mktemp -d)"
fuzzer=""
trap '[ -z "$fuzzer" ] || kill "$fuzzer" 2>/dev/null; rm -rf "$corpus" "$corpus.log"' EXIT
"$root/build-sanitize/tests/fuzz_bmp" -max_total_time="${GREETING_FUZZ_SECONDS:-60}" -rss_limit_mb=3072 \
  -print_final_stats=1 -artifact_prefix="$root/build-sanitize/" "$corpus" "$suite/good" "$suite/bad" \
  >"$corpus.log" 2>&1 &
fuzzer=$!

# build/ holds the desktop program and, beside its layer, the one with no
# screen: the headless tests and greeting-record are built and run there.
phase "The desktop build"
bash "$root/tools/build.sh"

phase "The fuzzer's result"
if ! wait "$fuzzer"; then
  fuzzer=""
  tail -n 40 "$corpus.log"
  echo "The fuzzer found a failing input (saved in build-sanitize/)."
  exit 1
fi
fuzzer=""
grep -E 'DONE|stat::number_of_executed_units' "$corpus.log"

# The other editions are built while the tests run: most tests wait on a
# display, a browser or Wine for much of their time, and the builds, at a
# lower priority, take what they leave. The Windows and web editions come
# first, and their tests run while the arm64 edition is built; its tests
# come last.
editions_log="$(mktemp)"
built="$(mktemp -d)" # a file for each edition built
builder=""
trap '[ -z "$fuzzer" ] || kill "$fuzzer" 2>/dev/null; [ -z "$builder" ] || kill "$builder" 2>/dev/null;
      rm -rf "$corpus" "$corpus.log" "$editions_log" "$built"' EXIT
# What the other editions' builds install comes first: a package
# installed by a test meanwhile would find the package system busy.
bash "$root/tools/install-deps.sh" emscripten node-acorn
# The pages' audits (Lighthouse), as their lockfile pins them.
command -v npm >/dev/null || bash "$root/tools/install-deps.sh" npm
audits="$root/tests/audits"
if [ ! -e "$audits/node_modules/.package-lock.json" ] || [ "$audits/package-lock.json" -nt "$audits/node_modules/.package-lock.json" ]; then
  (cd "$audits" && npm ci --no-audit --no-fund --loglevel=error)
fi
bash "$root/tools/build-arm64.sh" --install-only
phase "The Windows, web and arm64 editions, built beside the tests"
exec 3>&1 # where each edition's build says when it is done
(
  set -e
  nice -n 10 bash "$root/tools/build-windows.sh"
  touch "$built/windows"
  phase "(the Windows editions are built)" >&3
  # The web build's tools for this machine come from build/.
  GREETING_NATIVE_BUILD="$root/build" nice -n 10 bash "$root/tools/build-web.sh"
  touch "$built/web"
  phase "(the web edition is built)" >&3
  nice -n 10 bash "$root/tools/build-arm64.sh"
  touch "$built/arm64"
  phase "(the arm64 edition is built)" >&3
) >"$editions_log" 2>&1 &
builder=$!
# Waits for an edition's build; a failed build ends the run with its log.
await_edition() {
  while [ ! -e "$built/$1" ]; do
    if ! kill -0 "$builder" 2>/dev/null; then
      wait "$builder" || true
      builder=""
      cat "$editions_log"
      echo "Building the $1 edition failed."
      exit 1
    fi
    sleep 1
  done
}
cd "$root/build"
failed=0
# Three at a time: most of the tests wait on a display, a browser or Wine
# for much of their time.
ctest -j3 --output-on-failure -E '^(Web|WebPage|Windows|Arm64)\.' || failed=1
phase "The Windows and web editions' tests"
await_edition windows
await_edition web
ctest -j3 --output-on-failure -R '^(Web|WebPage|Windows)\.' || failed=1
phase "The arm64 edition's tests"
await_edition arm64
wait "$builder"
builder=""
cat "$editions_log"
ctest -j3 --output-on-failure -R '^Arm64\.' || failed=1
phase "Done"
[ "$failed" -eq 0 ]
