#!/bin/bash
# Builds what ships a second time, from a copy of the source tree in another
# directory and at another time, and compares it byte for byte with what the
# given build tree made: the stripped plug-ins, the release file, the
# plugins package and, on Windows, the MSI. A difference fails and names the file.
#   reproducible.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
cache=$build/CMakeCache.txt
setting() { sed -n "s/^$1:[A-Z]*=//p" "$cache"; }
source=$(setting CMAKE_HOME_DIRECTORY)
toolchain=$(basename "$(setting CMAKE_TOOLCHAIN_FILE)")
epoch=$(setting XFER_SOURCE_DATE_EPOCH)
package=$(sed -n 's/^set(CPACK_PACKAGE_FILE_NAME "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
[ -n "$source" ] && [ -n "$toolchain" ] && [ -n "$epoch" ] && [ -n "$package" ] ||
  { echo "reproducible: $build is not a configured tree of this project" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/xfer-reproducible.XXXXXX")
trap 'rm -rf "$work" "$build/reproducible-packages"' EXIT
mkdir "$work/elsewhere"
"$source/tests/copy_sources.sh" "$source" "$work/elsewhere"
sleep 1  # a later second than the first build, whatever its speed

# The builder hands the release's time stamp on, as a rebuilder would.
export SOURCE_DATE_EPOCH=$epoch
cmake -S "$work/elsewhere" -B "$work/elsewhere/out" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$work/elsewhere/cmake/$toolchain" \
  -DCMAKE_BUILD_TYPE="$(setting CMAKE_BUILD_TYPE)" -DXFER_TESTS=OFF \
  -DXFER_HOSTLIB_DLL="$(setting XFER_HOSTLIB_DLL)" -DXFER_SCREENKIT_DLL="$(setting XFER_SCREENKIT_DLL)" \
  >"$work/configure.log" || { cat "$work/configure.log"; exit 1; }
cmake --build "$work/elsewhere/out" --target ship >"$work/build.log" || { cat "$work/build.log"; exit 1; }
unset SOURCE_DATE_EPOCH
for tree in "$build" "$work/elsewhere/out"; do
  [ "$tree" = "$build" ] || sleep 1  # packed at another second too
  cpack --config "$tree/CPackConfig.cmake" -B "$tree/reproducible-packages" -D CPACK_COMPONENTS_ALL=plugins \
    >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
done

. "$here/same_bytes.sh"
cd "$build/ship"
for file in $(find . -type f | sort); do
  compare "$build/ship/$file" "$work/elsewhere/out/ship/$file" "${file#./}"
done
for file in $(cd "$build/reproducible-packages" && ls "$package"-plugins.* "$package".msi 2>/dev/null); do
  compare "$build/reproducible-packages/$file" "$work/elsewhere/out/reproducible-packages/$file" "$file"
done
[ $differ -eq 0 ] || { echo "reproducible: two builds of one tree differ"; exit 1; }
echo "reproducible: the second build, in $work/elsewhere, made the same bytes"
