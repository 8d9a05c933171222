#!/bin/bash
# A rebuild after a commit equals a fresh build of that commit: in a git
# repository made of a copy of the source tree, builds what ships at one
# commit, commits again at a later time (nothing else changes: only the
# release's time stamp can differ), rebuilds, and compares what ships and
# the plugins package byte for byte with a fresh build of the new commit in
# another directory. A difference fails and names the file.
#   rebuilt_commit.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
cache=$build/CMakeCache.txt
setting() { sed -n "s/^$1:[A-Z]*=//p" "$2/CMakeCache.txt"; }
source=$(setting CMAKE_HOME_DIRECTORY "$build")
toolchain=$(basename "$(setting CMAKE_TOOLCHAIN_FILE "$build")")
[ -n "$source" ] && [ -n "$toolchain" ] && [ -f "$cache" ] ||
  { echo "rebuilt_commit: $build is not a configured tree of this project" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/xfer-rebuilt.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/repository"
"$source/tests/copy_sources.sh" "$source" "$work/repository"
# The time comes from git here, as in a developer's checkout.
unset SOURCE_DATE_EPOCH
commit() {  # commit SECONDS: a commit of the tree as it is, made at SECONDS
  GIT_AUTHOR_DATE="@$1 +0000" GIT_COMMITTER_DATE="@$1 +0000" \
    git -C "$work/repository" -c user.name=rebuild -c user.email=rebuild@invalid \
      commit -q --allow-empty -m "at $1"
}
git -C "$work/repository" init -q
git -C "$work/repository" add -A
commit 1600000000
first=1600000000 second=1700000000

configure() {  # configure BUILD_DIR
  cmake -S "$work/repository" -B "$1" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$work/repository/cmake/$toolchain" \
    -DCMAKE_BUILD_TYPE="$(setting CMAKE_BUILD_TYPE "$build")" -DXFER_TESTS=OFF >"$work/configure.log" ||
    { cat "$work/configure.log"; exit 1; }
}
ship() {  # ship BUILD_DIR: builds what ships and packs the plugins package
  cmake --build "$1" --target ship >"$work/build.log" || { cat "$work/build.log"; exit 1; }
  cpack --config "$1/CPackConfig.cmake" -B "$1/packages" -D CPACK_COMPONENTS_ALL=plugins \
    >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
}
configure "$work/rebuilt"
ship "$work/rebuilt"
[ "$(setting XFER_SOURCE_DATE_EPOCH "$work/rebuilt")" = $first ] ||
  { echo "rebuilt_commit: the first build took $(setting XFER_SOURCE_DATE_EPOCH "$work/rebuilt"), not the commit's $first"; exit 1; }

commit $second
ship "$work/rebuilt"
configure "$work/fresh"
ship "$work/fresh"

. "$here/same_bytes.sh"
stamp=$(setting XFER_SOURCE_DATE_EPOCH "$work/rebuilt")
[ "$stamp" = $second ] || { echo "rebuilt_commit: the rebuild kept the time stamp $stamp, not the new commit's $second"; differ=1; }
cd "$work/rebuilt"
for file in $(find ship packages -type f ! -path 'packages/_CPack_Packages/*' | sort); do
  compare "$work/rebuilt/$file" "$work/fresh/$file" "$file"
done
[ $differ -eq 0 ] || { echo "rebuilt_commit: the rebuild after a commit differs from a fresh build of it"; exit 1; }
echo "rebuilt_commit: rebuilt after a commit, the release is the same bytes as a fresh build of it"
