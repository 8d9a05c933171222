#!/bin/bash
# Static analysis of the project's own code: clang-tidy (checks in
# .clang-tidy) and cppcheck (suppressions in .cppcheck-suppressions), on the
# code one build compiles: the Linux build as it is, or the Windows build
# (console front end, DllMain, every _WIN32 branch) as clang sees it with
# the MinGW-w64 target and its headers.
#   analyze.sh BUILD_DIR [linux|windows]   a configured build of that platform,
#                                          with compile_commands.json (default linux)
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/linux-i686}
platform=${2:-linux}
status=0

case $platform in
  linux)
    sources=$(ls frame/*.cpp astm/*.cpp noprotocol/*.cpp standins/*/*.cpp host/*.cpp)
    database=$build
    tidy_args=()
    cppcheck_defines=(-U_WIN32)
    ;;
  windows)
    triple=i686-w64-mingw32
    # What the Windows build compiles of ours, as its compile database says.
    sources=$(sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' "$build/compile_commands.json" |
      sed "s|^$PWD/||" | grep -E '^(frame|astm|noprotocol|standins/[a-z]+|host)/[^/]*\.cpp$' | sort -u)
    # clang takes the compile commands but not this one GCC-only option.
    database=$(mktemp -d)
    trap 'rm -rf "$database"' EXIT
    sed 's/ -fno-keep-inline-dllexport//g' "$build/compile_commands.json" >"$database/compile_commands.json"
    # The C++ and Windows headers of the cross compiler; clang keeps its own
    # built-in ones (GCC's include and include-fixed are left out).
    tidy_args=(--extra-arg=--target=$triple)
    for dir in $(echo | $triple-g++-posix -xc++ -E -v - 2>&1 |
        sed -n '/#include <...> search starts here:/,/End of search list./p' | sed '1d;$d'); do
      dir=$(realpath "$dir")
      case $dir in */include|*/include-fixed) [[ $dir == /usr/$triple/include ]] || continue ;; esac
      tidy_args+=("--extra-arg=-isystem$dir")
    done
    cppcheck_defines=(-D_WIN32 -D__MINGW32__)
    ;;
  *) echo "usage: analyze.sh BUILD_DIR [linux|windows]" >&2; exit 2 ;;
esac
[ -n "$sources" ] || { echo "analyze: no sources of ours in $build's compile database" >&2; exit 2; }

echo "== clang-tidy ($platform)"
if ! printf '%s\n' $sources | xargs -P "$(nproc)" -n 1 clang-tidy -p "$database" "${tidy_args[@]}" --quiet 2>/dev/null; then
  echo "clang-tidy found problems"; status=1
fi

echo "== cppcheck ($platform)"
if ! cppcheck --quiet --enable=warning,style,performance,portability --std=c++17 \
    --inline-suppr --suppressions-list=.cppcheck-suppressions --error-exitcode=1 \
    -D__i386__ "${cppcheck_defines[@]}" -Iframe -Istandins/hostlib -Istandins/screenkit \
    frame astm noprotocol standins host; then
  echo "cppcheck found problems"; status=1
fi

[ $status -eq 0 ] && echo "static analysis clean ($platform)"
exit $status
