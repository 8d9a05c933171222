#!/bin/bash
# The whole test suite: installs what is missing, then configures, builds and
# stages both 32-bit presets and runs every test on each (Windows under Wine).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

export WINEDEBUG=-all
# No Mono or Gecko: nothing here needs them, and their installers would stall.
export WINEDLLOVERRIDES="mscoree,mshtml="

for preset in linux-i686 windows-i686; do
  echo "== $preset: configure and build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
done

status=0
for preset in linux-i686 windows-i686; do
  echo "== $preset: tests"
  ctest --preset "$preset" || status=1
done
exit $status
