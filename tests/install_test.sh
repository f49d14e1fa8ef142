#!/usr/bin/env bash
# `cmake --install` puts the program, its pictures, a desktop entry and the
# icon where a Linux desktop finds them, and the entry starts the greeting
# in the folder that holds its pictures.
set -euo pipefail
build="$1"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for file in bin/greeting bin/greeting-check share/applications/greeting.desktop \
            share/icons/hicolor/{32x32,128x128}/apps/greeting.png share/greeting/images/{1,2,3,4,5,6}.bmp; do
  [ -e "$prefix/$file" ] || { echo "missing: $file"; exit 1; }
done
entry="$prefix/share/applications/greeting.desktop"
grep -qx "Exec=$prefix/bin/greeting" "$entry" || { echo "wrong Exec line"; cat "$entry"; exit 1; }
grep -qx "Path=$prefix/share/greeting" "$entry" || { echo "wrong Path line"; cat "$entry"; exit 1; }
(cd "$prefix/share/greeting" && "$prefix/bin/greeting-check" >/dev/null) || { echo "installed pictures do not load"; exit 1; }
# greeting-check is a plain tool: it loads no Qt library.
if ldd "$prefix/bin/greeting-check" | grep -qi qt; then echo "greeting-check loads Qt"; ldd "$prefix/bin/greeting-check"; exit 1; fi
echo "installed files are in place"
