#!/usr/bin/env bash
# `cmake --install` puts the programs, their pictures, the start script, a
# desktop entry, the icons, the metainfo and the man pages where a Linux
# desktop finds them; the entry and the metainfo pass their validators, and
# the start script picks the folder the greeting starts in.
set -euo pipefail
build="$1"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for file in bin/greeting bin/greeting-check bin/greeting-pictures bin/greeting-record libexec/greeting/greeting-start \
            share/applications/greeting.desktop share/metainfo/org.example.greeting.metainfo.xml \
            share/man/man1/{greeting,greeting-check,greeting-pictures,greeting-record}.1.gz \
            share/icons/hicolor/{32x32,128x128}/apps/greeting.png share/greeting/images/{1,2,3,4,5,6}.bmp; do
  [ -e "$prefix/$file" ] || { echo "missing: $file"; exit 1; }
done
entry="$prefix/share/applications/greeting.desktop"
grep -qx "Exec=$prefix/libexec/greeting/greeting-start" "$entry" || { echo "wrong Exec line"; cat "$entry"; exit 1; }
desktop-file-validate "$entry"
appstreamcli validate --no-net "$prefix/share/metainfo/org.example.greeting.metainfo.xml" >/dev/null ||
  { appstreamcli validate --no-net "$prefix/share/metainfo/org.example.greeting.metainfo.xml"; exit 1; }
for page in greeting greeting-check greeting-pictures greeting-record; do
  warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/$page.1.gz" 2>&1 >/dev/null)"
  [ -z "$warnings" ] || { echo "$page.1: $warnings"; exit 1; }
done
(cd "$prefix/share/greeting" && "$prefix/bin/greeting-check" >/dev/null) || { echo "installed pictures do not load"; exit 1; }
# greeting-check is a plain tool, and greeting-record needs no desktop: they
# load no Qt library.
for tool in greeting-check greeting-record; do
  if ldd "$prefix/bin/$tool" | grep -qi qt; then echo "$tool loads Qt"; ldd "$prefix/bin/$tool"; exit 1; fi
done

# The start script's choice of folder, seen through a stand-in greeting that
# prints where it was started.
printf '#!/bin/sh\npwd\n' >"$prefix/bin/greeting"
home="$prefix/home"
mkdir -p "$home/.local/share/greeting/images" "$prefix/data/greeting"
start="$prefix/libexec/greeting/greeting-start"
check_start() { # expected folder, environment...
  local expected="$1" got
  shift
  got="$(env "$@" "$start")"
  [ "$got" = "$expected" ] || { echo "start script with $*: started in $got, not $expected"; exit 1; }
}
check_start "$home/.local/share/greeting" HOME="$home" XDG_DATA_HOME=
check_start "$home/.local/share/greeting" HOME="$home" XDG_DATA_HOME=relative
check_start "$prefix/share/greeting" HOME="$home" XDG_DATA_HOME="$prefix/data" # no images folder there
mkdir "$prefix/data/greeting/images"
check_start "$prefix/data/greeting" HOME="$home" XDG_DATA_HOME="$prefix/data"
check_start "$prefix/share/greeting" HOME="$prefix/nobody-home" XDG_DATA_HOME=
echo "installed files are in place"
