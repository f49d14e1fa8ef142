#!/usr/bin/env bash
# The two Windows editions as built (tools/build-windows.sh): each program
# is a Windows executable of its edition's processor that needs no DLL but
# Windows' own. The 32-bit edition cannot run here; this is what can be
# checked of it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
system_dlls='^(kernel32|user32|gdi32|opengl32|shell32|msvcrt)\.dll$'
failed=0
for edition in "build-windows pei-x86-64 x86_64" "build-windows32 pei-i386 i686"; do
  read -r folder format arch <<<"$edition"
  for program in greeting.exe greeting-check.exe greeting-probe.exe; do
    file="$root/$folder/$program"
    if [ ! -f "$file" ]; then
      echo "$folder/$program: not built"; failed=1; continue
    fi
    got=$("$arch-w64-mingw32-objdump" -f "$file" | sed -n 's/.*file format //p')
    if [ "$got" != "$format" ]; then
      echo "$folder/$program: $got, not $format"; failed=1
    fi
    while read -r dll; do
      if ! grep -qiE "$system_dlls" <<<"$dll"; then
        echo "$folder/$program imports $dll, which is not Windows' own"; failed=1
      fi
    done < <("$arch-w64-mingw32-objdump" -p "$file" | sed -n 's/^\s*DLL Name: //p')
  done
done
exit $failed
