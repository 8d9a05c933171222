#!/bin/bash
# The fuzz targets (fuzz/), built with the linux-i686-fuzz preset.
#
#   scripts/fuzz.sh smoke [TARGET...]          each target about 10 s from its seeds
#   scripts/fuzz.sh long SECONDS [-j JOBS] [TARGET...]
#                                              each target SECONDS, from the corpus
#                                              the earlier long runs left; JOBS > 1
#                                              runs that many processes at once
#
# One line per target, with its executions, their rate and the corpus; the
# exit status is 1 if any target found a crash, a leak, a sanitizer report
# or a broken property (its input is kept under the build tree, see the
# line), 2 for a usage error. XFER_FUZZ_BUILD names the build tree (default
# build/linux-i686-fuzz).
#
# A long run stops early on Ctrl-C (or SIGTERM): the target that is running
# is stopped with all its jobs, what it found so far stays in its corpus, its
# line says "stopped", the targets after it are skipped, and the exit status
# is 130. (libFuzzer's own fork mode ignores SIGINT and would count each job
# killed on the way out as a crash without an input; the fuzzer runs in a
# session of its own so that only this script sees the signal.)
set -euo pipefail
cd "$(dirname "$0")/.."

all_targets="fuzz_scan fuzz_report fuzz_screen fuzz_screen_files fuzz_convert fuzz_host_options fuzz_terminal_keys fuzz_setup_framing fuzz_setup_rawline"

usage() {
  sed -n '4,8s/^# \{0,1\}//p' "$0" >&2
  exit 2
}

mode=${1:-}
case "$mode" in
  smoke) seconds=10; shift ;;
  long)
    [ $# -ge 2 ] || usage
    seconds=$2
    [[ "$seconds" =~ ^[1-9][0-9]*$ ]] || usage
    shift 2
    if [ "${1:-}" = -j ]; then
      [ $# -ge 2 ] && [[ "$2" =~ ^[1-9][0-9]*$ ]] || usage
      jobs=$2
      shift 2
    fi ;;
  *) usage ;;
esac
jobs=${jobs:-1}
targets=${*:-$all_targets}
for t in $targets; do
  [[ " $all_targets " == *" $t "* ]] || { echo "fuzz: no target $t (targets: $all_targets)" >&2; exit 2; }
done

build=${XFER_FUZZ_BUILD:-build/linux-i686-fuzz}
scripts/setup.sh
cmake --preset linux-i686-fuzz -B "$build" >/dev/null
cmake --build "$build" >/dev/null

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# Ctrl-C or SIGTERM: stop the running target's session, skip the rest.
stopped=0 session=
stop() {
  stopped=1
  [ -z "$session" ] || kill -TERM -- "-$session" 2>/dev/null || true
}
trap stop INT TERM

state="$build/fuzz-state"
mkdir -p "$state/logs" "$state/artifacts"
status=0
for t in $targets; do
  seeds="fuzz/corpus/$t"
  if [ "$mode" = smoke ]; then
    corpus=$(mktemp -d)
  else
    corpus="$state/corpus/$t"
    mkdir -p "$corpus"
  fi
  # The committed seeds stay as they are: libFuzzer writes into its copy.
  cp -n "$seeds"/* "$corpus"/
  before=$(find "$corpus" -type f | wc -l)
  extra=(-max_len=4096)
  case $t in
    fuzz_screen|fuzz_setup_*) extra=(-max_len=8192 -dict="$PWD/fuzz/screen.dict") ;;
    # A reading looks at one key's codes at a time: a kilobyte is plenty.
    fuzz_terminal_keys) extra=(-max_len=1024) ;;
  esac
  artifacts="$state/artifacts/$t"
  mkdir -p "$artifacts"
  log="$state/logs/$t.log"
  # The targets' screen files and homes; a crashed target leaves them behind.
  scratch=$(mktemp -d)
  [ "$jobs" -gt 1 ] && extra+=(-fork="$jobs")
  rc=0 started=$SECONDS
  TMPDIR=$scratch setsid timeout $((seconds + 120)) "$build/fuzz/$t" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 "${extra[@]}" -artifact_prefix="$artifacts/" -print_final_stats=1 "$corpus" >"$log" 2>&1 &
  session=$!
  # wait returns early when a signal is trapped; the fuzzer's own status
  # comes with the wait that finds it gone.
  while :; do
    rc=0
    wait "$session" || rc=$?
    kill -0 "$session" 2>/dev/null || break
  done
  session=
  elapsed=$((SECONDS - started))
  rm -rf "$scratch"
  after=$(find "$corpus" -type f | wc -l)
  [ "$mode" = smoke ] && rm -rf "$corpus"
  # Executions: "Done N runs" of a single process, the last "#N:" of a fork
  # run's parent, or the final statistics of one that was stopped.
  runs=$(sed -nE 's/^Done ([0-9]+) runs.*/\1/p' "$log" | tail -1)
  [ -n "$runs" ] || runs=$(sed -nE 's/^#([0-9]+): cov: .* job: .*/\1/p' "$log" | tail -1)
  [ -n "$runs" ] || runs=$(sed -nE 's/^stat::number_of_executed_units: *([0-9]+)/\1/p' "$log" | tail -1)
  runs=${runs:-0}
  rate=$((runs / (elapsed > 0 ? elapsed : 1)))
  on=
  [ "$jobs" -eq 1 ] || on=" summed over $jobs jobs"
  # Coverage as libFuzzer's features (ft), which a fork run's parent counts
  # as a single process does: its "cov" is not edge coverage. A single
  # process says what its seeds gave (INITED); a fork run's parent does not.
  seeded=$(sed -nE 's/^#[0-9]+[[:space:]]+INITED .* ft: ([0-9]+) .*/\1/p' "$log" | head -1)
  features=$(sed -nE 's/^#[0-9]+:?[[:space:]].*ft: ([0-9]+) .*/\1/p' "$log" | tail -1)
  features=${features:-0}
  [ -z "$seeded" ] || features="$seeded -> $features"
  figures="$runs runs in $elapsed s ($rate/s$on), features $features, corpus $before -> $after inputs"
  if [ $stopped -eq 1 ]; then
    printf '%-20s stopped %s\n' "$t" "$figures"
    break
  elif [ $rc -eq 0 ] && grep -qE '^Done [0-9]+ runs|^INFO: exiting: 0 ' "$log"; then
    printf '%-20s ok      %s\n' "$t" "$figures"
  else
    status=1
    what=$(grep -m1 -E '^fuzz_[a-z_]+( [A-Za-z_]+)?: |ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error|SUMMARY' "$log" || true)
    input=$(grep -m1 -oE "Test unit written to [^ ]+" "$log" | sed 's/^Test unit written to //' || true)
    printf '%-20s FAILED  exit %d: %s\n' "$t" "$rc" "${what:-see the log}"
    printf '%-20s         input %s, log %s\n' "" "${input:-(none)}" "$log"
  fi
done
[ $stopped -eq 0 ] || exit 130
exit $status
