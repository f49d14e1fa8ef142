#!/usr/bin/env bash
# The arm64 package (tools/build-arm64.sh) beside this machine's: the same
# files at the same places with the same modes, the same bytes for all that
# is not a program, programs for arm64, and the same packages depended on.
set -euo pipefail
build="$1"
arm64_build="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

arm64_deb=("$arm64_build"/greeting_*_arm64.deb)
[ -f "${arm64_deb[0]}" ] || { echo "no arm64 package in $arm64_build: run tools/build-arm64.sh"; exit 1; }
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >/dev/null
host_deb=("$work"/package/greeting_*.deb)
[ -f "${host_deb[0]}" ] || { echo "no package was made here"; exit 1; }

fail=0
# Mode and path of every entry; sizes and dates differ.
contents() { dpkg-deb -c "$1" | awk '{ print $1, $6 }' | sort; }
if ! diff <(contents "${host_deb[0]}") <(contents "${arm64_deb[0]}"); then
  echo "the packages hold different files (<: $(dpkg-deb -f "${host_deb[0]}" Architecture), >: arm64)"
  fail=1
fi
[ "$(dpkg-deb -f "${arm64_deb[0]}" Architecture)" = arm64 ] || { echo "the arm64 package says it is for $(dpkg-deb -f "${arm64_deb[0]}" Architecture)"; fail=1; }

# Depends, without versions: found by dpkg-shlibdeps for arm64's libraries.
names() { dpkg-deb -f "$1" Depends | tr ',' '\n' | sed 's/(.*)//; s/ //g' | sort; }
if ! diff <(names "${host_deb[0]}") <(names "${arm64_deb[0]}"); then
  echo "the packages depend on different packages"
  fail=1
fi
grep -qx libqt6gui6 <(names "${arm64_deb[0]}") || { echo "the arm64 package does not depend on Qt: $(dpkg-deb -f "${arm64_deb[0]}" Depends)"; fail=1; }

dpkg-deb -x "${host_deb[0]}" "$work/host"
dpkg-deb -x "${arm64_deb[0]}" "$work/arm64"
programs=0
while IFS= read -r -d '' file; do
  relative="${file#"$work/host/"}"
  if [ "$(head -c 4 "$file" | od -An -c | tr -d ' ')" = '177ELF' ]; then
    machine="$(readelf -h "$work/arm64/$relative" | sed -n 's/^ *Machine: *//p')"
    [ "$machine" = AArch64 ] || { echo "$relative in the arm64 package is for: $machine"; fail=1; }
    programs=$((programs + 1))
  elif ! cmp -s "$file" "$work/arm64/$relative"; then
    echo "$relative differs between the packages"
    fail=1
  fi
done < <(find "$work/host" -type f -print0)
[ "$programs" -ge 3 ] || { echo "only $programs programs in the package"; fail=1; }
[ "$fail" -eq 0 ] && echo "the arm64 package holds the same $(contents "${arm64_deb[0]}" | wc -l) entries, $programs of them arm64 programs"
exit "$fail"
