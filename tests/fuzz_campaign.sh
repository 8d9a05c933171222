#!/bin/bash
# A long fuzz campaign as an operator runs one: several jobs at once, the
# figures on each target's line, and a clean stop from outside. Run by
# scripts/test.sh after the smoke run, on the same fuzz build.
set -uo pipefail
cd "$(dirname "$0")/.."
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
state=${XFER_FUZZ_BUILD:-build/linux-i686-fuzz}/fuzz-state

# This run's processes, and only this run's: every process the campaigns
# below start carries a mark in its environment, a fork job whose parent was
# killed (re-parented, in no session of ours) included; another checkout's
# campaign carries none, and neither does this script, which sets it after
# it started.
export XFER_CAMPAIGN_MARK="xfer-campaign-$$-$RANDOM"
still_running() {
  local p
  for p in /proc/[0-9]*; do
    { tr '\0' '\n' <"$p/environ"; } 2>/dev/null | grep -qx "XFER_CAMPAIGN_MARK=$XFER_CAMPAIGN_MARK" && echo "${p#/proc/}"
  done
}
# expect_none_left WHEN: no process of this run is left; any that is, is
# named and ended.
expect_none_left() {
  local left pid
  for _ in $(seq 4); do  # a second to finish going
    left=$(still_running)
    [ -z "$left" ] && return 0
    sleep 0.25
  done
  fail "$1: still running: $(for pid in $left; do tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | cut -c1-160; echo; done)"
  for pid in $left; do kill -KILL "$pid" 2>/dev/null; done
}

# Two jobs for a few seconds: an ok line with runs, time, rate and jobs.
out=$(scripts/fuzz.sh long 4 -j 2 fuzz_scan 2>&1)
rc=$?
[ $rc -eq 0 ] || fail "a two-job run exits $rc: $out"
grep -qE '^fuzz_scan +ok +[1-9][0-9]* runs in [0-9]+ s \([0-9]+/s summed over 2 jobs\), features [1-9][0-9]*, corpus [0-9]+ -> [0-9]+ inputs$' <<<"$out" ||
  fail "no figures on the two-job line: $out"
grep -q -- '-fork=2: fuzzing in separate process' "$state/logs/fuzz_scan.log" || fail "the two jobs were not libFuzzer's fork mode"
expect_none_left "after a two-job run"

# SIGTERM in the middle: the running target says "stopped" with what it did,
# the next one is skipped, exit status 130, and no fuzzer is left running.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
rm -f "$state/logs/fuzz_scan.log"
scripts/fuzz.sh long 120 -j 2 fuzz_scan fuzz_report >"$log" 2>&1 &
campaign=$!
# Stopped once the third job has reported, while jobs that run for several
# seconds more are at work: one the stop left behind is still there to see.
for _ in $(seq 200); do
  [ -s "$state/logs/fuzz_scan.log" ] && grep -qE '^#[0-9]+: cov.* job: [3-9]' "$state/logs/fuzz_scan.log" && break
  sleep 0.2
done
kill -TERM "$campaign"
wait "$campaign"
rc=$?
[ $rc -eq 130 ] || fail "a stopped campaign exits $rc, not 130: $(cat "$log")"
grep -qE '^fuzz_scan +stopped +[1-9][0-9]* runs in ' "$log" || fail "no stopped line with its runs: $(cat "$log")"
grep -q '^fuzz_report' "$log" && fail "the target after the stop ran: $(cat "$log")"
expect_none_left "after the stop"

if [ $failures -ne 0 ]; then echo "fuzz_campaign: $failures failure(s)"; exit 1; fi
echo "fuzz_campaign ok     jobs, figures and a clean stop"
