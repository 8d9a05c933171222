#!/bin/bash
# A tree bound to host DLLs of other names: configured beside the given one
# with HOSTAPP.DLL and scrkit32.dll, it builds and packages without error, its
# one package says what it is bound to, and the plug-ins in it import from
# those names, by the same ordinals.
#   rebound_package.sh BUILD_DIR OBJDUMP STRIP
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
objdump=$2 strip=$3
setting() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
source=$(setting CMAKE_HOME_DIRECTORY)
work=$(mktemp -d "${TMPDIR:-/tmp}/xfer-rebound.XXXXXX")
trap 'rm -rf "$work"' EXIT

cmake -S "$source" -B "$work" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$(setting CMAKE_TOOLCHAIN_FILE)" \
  -DCMAKE_BUILD_TYPE="$(setting CMAKE_BUILD_TYPE)" -DXFER_TESTS=OFF \
  -DXFER_HOSTLIB_DLL=HOSTAPP.DLL -DXFER_SCREENKIT_DLL=scrkit32.dll >"$work/configure.log" ||
  { cat "$work/configure.log"; exit 1; }
cmake --build "$work" --target package >"$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }

packages=$(cd "$work/packages" && ls -- *.zip *.tar.gz 2>/dev/null || true)
expected=$(sed -n 's/^set(CPACK_PACKAGE_FILE_NAME "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")-for-HOSTAPP-scrkit32-plugins.zip
if [ "$packages" != "$expected" ]; then
  echo "rebound: the packages are '$packages', not '$expected'"
  exit 1
fi
cmake -DBINARY_DIR="$work" -DOBJDUMP="$objdump" -P "$source/cmake/check_package.cmake"
bash "$here/check_binaries.sh" pe "$objdump" "$strip" HOSTAPP.DLL scrkit32.dll \
  "$work/package-check/plugins/DLLS/XFER/Framing_.dll" "$work/package-check/plugins/DLLS/XFER/Rawline_.dll"
grep -q '^# Imports by ordinal from HOSTAPP.DLL: 7 ' "$work/package-check/plugins/"*.txt ||
  { echo "rebound: the release file does not name HOSTAPP.DLL"; exit 1; }
echo "rebound: $expected is bound to HOSTAPP.DLL and scrkit32.dll"
