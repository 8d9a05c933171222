#!/bin/bash
# Static analysis of the project's own code: clang-tidy (checks in
# .clang-tidy) and cppcheck (suppressions in .cppcheck-suppressions).
#   analyze.sh BUILD_DIR    a configured Linux build with compile_commands.json
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/linux-i686}
sources=$(ls frame/*.cpp astm/*.cpp noprotocol/*.cpp standins/*/*.cpp host/*.cpp)
status=0

echo "== clang-tidy"
if ! printf '%s\n' $sources | xargs -P "$(nproc)" -n 1 clang-tidy -p "$build" --quiet 2>/dev/null; then
  echo "clang-tidy found problems"; status=1
fi

echo "== cppcheck"
if ! cppcheck --quiet --enable=warning,style,performance,portability --std=c++17 \
    --inline-suppr --suppressions-list=.cppcheck-suppressions --error-exitcode=1 \
    -D__i386__ -U_WIN32 -Iframe -Istandins/hostlib -Istandins/screenkit \
    frame astm noprotocol standins host; then
  echo "cppcheck found problems"; status=1
fi

[ $status -eq 0 ] && echo "static analysis clean"
exit $status
