#!/bin/bash
# A long fuzz campaign as an operator runs one: several jobs at once, the
# figures on each target's line, and a clean stop from outside. Run by
# scripts/test.sh after the smoke run, on the same fuzz build.
set -uo pipefail
cd "$(dirname "$0")/.."
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
state=${XFER_FUZZ_BUILD:-build/linux-i686-fuzz}/fuzz-state

# Two jobs for a few seconds: an ok line with runs, time, rate and jobs.
out=$(scripts/fuzz.sh long 4 -j 2 fuzz_scan 2>&1)
rc=$?
[ $rc -eq 0 ] || fail "a two-job run exits $rc: $out"
grep -qE '^fuzz_scan +ok +[1-9][0-9]* runs in [0-9]+ s \([0-9]+/s summed over 2 jobs\), features [1-9][0-9]*, corpus [0-9]+ -> [0-9]+ inputs$' <<<"$out" ||
  fail "no figures on the two-job line: $out"
grep -q -- '-fork=2: fuzzing in separate process' "$state/logs/fuzz_scan.log" || fail "the two jobs were not libFuzzer's fork mode"

# SIGTERM in the middle: the running target says "stopped" with what it did,
# the next one is skipped, exit status 130, and no fuzzer is left running.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
rm -f "$state/logs/fuzz_scan.log"
scripts/fuzz.sh long 120 -j 2 fuzz_scan fuzz_report >"$log" 2>&1 &
campaign=$!
for _ in $(seq 100); do
  [ -s "$state/logs/fuzz_scan.log" ] && grep -q '^#[0-9]*: cov' "$state/logs/fuzz_scan.log" && break
  sleep 0.2
done
kill -TERM "$campaign"
wait "$campaign"
rc=$?
[ $rc -eq 130 ] || fail "a stopped campaign exits $rc, not 130: $(cat "$log")"
grep -qE '^fuzz_scan +stopped +[1-9][0-9]* runs in ' "$log" || fail "no stopped line with its runs: $(cat "$log")"
grep -q '^fuzz_report' "$log" && fail "the target after the stop ran: $(cat "$log")"
sleep 1
# Only this tree's: on a shared machine other checkouts run the same command.
for pid in $(pgrep -f "fuzz/fuzz_scan .*-fork=2"); do
  [ "$(readlink "/proc/$pid/cwd" 2>/dev/null)" = "$PWD" ] && fail "a fuzzer is still running after the stop" && break
done

if [ $failures -ne 0 ]; then echo "fuzz_campaign: $failures failure(s)"; exit 1; fi
echo "fuzz_campaign ok     jobs, figures and a clean stop"
