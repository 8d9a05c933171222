#!/bin/bash
# The whole test suite: installs what is missing, then configures, builds and
# stages the 32-bit presets and runs every test on each: Linux i686, Windows
# i686 under Wine, and Linux i686 again with AddressSanitizer and UBSan; then
# a short run of every fuzz target and a short fork-mode campaign.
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

status=0 passed=0 failed=0
log=$(mktemp)
trap 'rm -f "$log"' EXIT
for preset in $presets; do
  echo "== $preset: tests"
  ctest --preset "$preset" | tee "$log" || status=1
  # "100% tests passed, 0 tests failed out of 12"
  counts=$(sed -n 's/.* tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\1 \2/p' "$log")
  if [ -n "$counts" ]; then
    set -- $counts
    failed=$((failed + $1)) passed=$((passed + $2 - $1))
  else
    failed=$((failed + 1))
  fi
done

echo "== linux-i686-fuzz: a short run of every fuzz target"
scripts/fuzz.sh smoke | tee "$log" || status=1
passed=$((passed + $(grep -cE '^[a-z_]+ +ok ' "$log" || true)))
failed=$((failed + $(grep -cE '^[a-z_]+ +FAILED ' "$log" || true)))

echo "== linux-i686-fuzz: a campaign's jobs, figures and stop"
if tests/fuzz_campaign.sh; then passed=$((passed + 1)); else failed=$((failed + 1)) status=1; fi

[ $status -eq 0 ] || [ $failed -gt 0 ] || failed=1
echo "summary: $passed passed, $failed failed"
exit $status
