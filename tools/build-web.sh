#!/usr/bin/env bash
# Builds the web edition into build-web/: greeting.html with its .js and
# .wasm, the default pictures in build-web/images/, the page's icon and its
# link preview's still, index.html (the greeting, for a link to the folder),
# and beside it the maker page (make.html: your own photos on the cube, and
# the GIF, the video and the page to send). GREETING_WEB_URL=https://... (the
# page's address, in any form) makes the preview's image address absolute;
# GREETING_WEB_TITLE and GREETING_WEB_DESCRIPTION set the preview's words.
# Installs what is missing (Debian 12) first. Serve the folder with any web
# server, e.g.  python3 -m http.server -d build-web
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/build-web"

bash "$root/tools/install-deps.sh" emscripten node-acorn g++ cmake make
# The maker page's libraries, as its lockfile pins them, bundled into its
# files below: npm's own where Node.js came with it, Debian's otherwise.
command -v npm >/dev/null || bash "$root/tools/install-deps.sh" npm
maker="$root/tools/maker"
if [ ! -e "$maker/node_modules/.package-lock.json" ] || [ "$maker/package-lock.json" -nt "$maker/node_modules/.package-lock.json" ]; then
  (cd "$maker" && npm ci --no-audit --no-fund --loglevel=error)
fi
# Emscripten's JavaScript optimiser needs acorn, which Debian keeps in
# /usr/share/nodejs; a Node.js not from Debian does not look there.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
# Emscripten keeps the system libraries it builds in its cache, which is
# Debian's folder; a user who cannot write there gets one of their own.
if [ -z "${EM_CACHE:-}" ] && [ ! -w /usr/share/emscripten/cache ]; then
  export EM_CACHE="${XDG_CACHE_HOME:-$HOME/.cache}/emscripten"
fi

# Built for this machine: the files the program reads at its start, which
# the page asks for from its first moment, and the recorder of the link
# preview's still below. They come from GREETING_NATIVE_BUILD when set (a
# build of this machine's that has them, as build/ does), or are built with
# no screen (build-headless/).
native="${GREETING_NATIVE_BUILD:-$root/build-headless}"
if [ -z "${GREETING_NATIVE_BUILD:-}" ]; then
  bash "$root/tools/build-headless.sh" --target greeting-start-files greeting-record
fi
native="$(cd "$native" && pwd)" # the still is recorded from inside $out
start_files="$("$native/greeting-start-files" | paste -sd ';')"
# The link preview's still: its size here, once, for the page's tags and
# the recording.
preview_size=1200x630
# For size: the page's program is sent to every visitor.
# The page's address, title and description for link previews, given each
# time (one dropped does not stay in the build's cache).
if [ -z "${GREETING_WEB_URL:-}" ]; then
  echo "Note: link previews show the still only with the page's address: GREETING_WEB_URL=https://... bash $0"
fi
emcmake cmake -S "$root" -B "$out" -DCMAKE_BUILD_TYPE=MinSizeRel -DGREETING_PREVIEW_SIZE="$preview_size" \
  -DGREETING_START_FILES="$start_files" -DGREETING_WEB_URL="${GREETING_WEB_URL:-}" \
  -DGREETING_WEB_TITLE="${GREETING_WEB_TITLE:-}" -DGREETING_WEB_DESCRIPTION="${GREETING_WEB_DESCRIPTION:-}" >/dev/null
cmake --build "$out" -j"$(nproc)"

# The default pictures, made by the desktop build's picture maker, built
# here for this machine.
g++ -std=c++20 -O2 -I"$root/tools" "$root/tools/make_pictures.cpp" "$root/tools/face_picture.cpp" -o "$out/make-pictures"
mkdir -p "$out/images"
"$out/make-pictures" "$out/images"
cp "$root/res/greeting-32.png" "$out/greeting.png"
# A link to the folder opens the greeting.
cp "$out/greeting.html" "$out/index.html"

# The still a link to the page previews with: the cube where three faces
# show, centred on the card (greeting-pictures --into build-web records it
# again with new pictures).
(cd "$out" && "$native/greeting-record" greeting-preview.png --card "$preview_size" >/dev/null)
echo "Built $out/greeting.html; serve it with: python3 -m http.server -d $out"
