#!/bin/bash
# The whole test suite: installs what is missing, then configures, builds and
# stages the 32-bit presets and runs every test on each: Linux i686, Windows
# i686 under Wine, and Linux i686 again with AddressSanitizer and UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

export WINEDEBUG=-all
# No Mono or Gecko: nothing here needs them, and their installers would stall.
export WINEDLLOVERRIDES="mscoree,mshtml="

presets="linux-i686 windows-i686 linux-i686-asan"
for preset in $presets; do
  echo "== $preset: configure and build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
done

status=0
for preset in $presets; do
  echo "== $preset: tests"
  ctest --preset "$preset" || status=1
done
exit $status
