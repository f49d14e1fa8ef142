#!/usr/bin/env bash
# The source tree keeps its layers apart, read from the includes:
#  - no window layer (src/platform/<layer>/) includes a file of another;
#  - a layer calls into the shared code only through the contract's report
#    functions (Layer.h): not the application object, a timer's tick, the
#    event boundary or the form's private state themselves;
#  - each layer supplies its part of the contract in its table
#    (Contract.cpp), and defines nothing else in the contract's namespace;
#  - no JavaScript inside the C++ (EM_JS, EM_ASM), the tests' included: the
#    page's is in its libraries;
#  - no system header of POSIX is included in src/ outside the system
#    seam's POSIX folder, the Qt and headless layers and the floating-point
#    setting they share, which are the POSIX parts, and none of Windows
#    outside the Windows parts.
# (Headers private to a layer say so themselves: they fail to compile
# anywhere else.)
set -euo pipefail
src="$(cd "$(dirname "$0")/../src" && pwd)"
failed=0

layers=$(cd "$src/platform" && find . -mindepth 1 -maxdepth 1 -type d -printf '%f\n')
for layer in $layers; do
  for other in $layers; do
    [ "$other" = "$layer" ] && continue
    if grep -rnE "#include [\"<](platform/)?$other/" "$src/platform/$layer"; then
      echo "the $layer layer includes files of the $other layer"
      failed=1
    fi
  done
done

if grep -rnE "Application->|(\.|->)Tick\(\)|Dispatch\(|ShowCurrentException|FreeForms|Internals\(\)|TForm::Impl|FormState\.h" \
     "$src/platform"/*/ --include='*.cpp' --include='*.h' | grep -vE ":[0-9]+:\s*//"; then
  echo "a layer calls into the shared code past the contract's report functions"
  failed=1
fi

# Each layer supplies its part in one table, and nothing else of the
# contract's namespace.
for layer in $layers; do
  if ! grep -qE "^constexpr layer::TPlatform layer::Platform\{" "$src/platform/$layer/Contract.cpp" 2>/dev/null; then
    echo "the $layer layer has no table of its own (Contract.cpp)"
    failed=1
  fi
done
if grep -rnE "^namespace layer|^[A-Za-z_][A-Za-z0-9_:<>,*& ]*[ *&]layer::[A-Za-z]+\(" "$src/platform"/*/ --include='*.cpp' --include='*.h'; then
  echo "a layer defines the contract's functions past its table"
  failed=1
fi

# The page's JavaScript is in its libraries (.js files), not in the C++.
if grep -rnE "\bEM_(JS|ASM)[A-Z_]*\(" "$src" "$src/../tests" --include='*.cpp' --include='*.h'; then
  echo "JavaScript inside C++ (EM_JS, EM_ASM): it belongs in a --js-library"
  failed=1
fi

posix='(unistd|fcntl|iconv|langinfo|fpu_control|dlfcn|pthread|pwd|grp|sys/[a-z_]+)\.h'
if grep -rnE "#include <$posix>" "$src" --include='*.cpp' --include='*.h' \
     | grep -vE "^$src/(system/posix/|platform/qt/|platform/headless/|platform/FloatingPointGlibc\.cpp)"; then
  echo "POSIX headers outside the POSIX parts"
  failed=1
fi
if grep -rniE "#include <(windows|shellapi|winuser|wingdi)\.h>" "$src" --include='*.cpp' --include='*.h' \
     | grep -vE "^$src/(system|platform)/win32/"; then
  echo "Windows headers outside the Windows parts"
  failed=1
fi
exit $failed
