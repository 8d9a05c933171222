#!/bin/bash
# The fuzz targets (fuzz/), built with the linux-i686-fuzz preset.
#
#   scripts/fuzz.sh smoke [TARGET...]          each target about 15 s from its seeds
#   scripts/fuzz.sh long SECONDS [TARGET...]   each target SECONDS, from the corpus
#                                              the earlier long runs left
#
# One line per target; the exit status is 1 if any target found a crash, a
# leak, a sanitizer report or a broken property (its input is kept under
# the build tree, see the line), 2 for a usage error. XFER_FUZZ_BUILD names
# the build tree (default build/linux-i686-fuzz).
set -euo pipefail
cd "$(dirname "$0")/.."

all_targets="fuzz_scan fuzz_report fuzz_screen fuzz_setup_framing fuzz_setup_rawline"

usage() {
  sed -n '4,6s/^# \{0,1\}//p' "$0" >&2
  exit 2
}

mode=${1:-}
case "$mode" in
  smoke) seconds=15; shift ;;
  long)
    [ $# -ge 2 ] || usage
    seconds=$2
    [[ "$seconds" =~ ^[1-9][0-9]*$ ]] || usage
    shift 2 ;;
  *) usage ;;
esac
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
  esac
  artifacts="$state/artifacts/$t"
  mkdir -p "$artifacts"
  log="$state/logs/$t.log"
  # The targets' screen files and homes; a crashed target leaves them behind.
  scratch=$(mktemp -d)
  rc=0
  TMPDIR=$scratch timeout $((seconds + 120)) "$build/fuzz/$t" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 "${extra[@]}" -artifact_prefix="$artifacts/" -print_final_stats=1 "$corpus" >"$log" 2>&1 ||
    rc=$?
  rm -rf "$scratch"
  after=$(find "$corpus" -type f | wc -l)
  [ "$mode" = smoke ] && rm -rf "$corpus"
  done_line=$(grep -E '^Done [0-9]+ runs' "$log" | tail -1 || true)
  if [ $rc -eq 0 ] && [ -n "$done_line" ]; then
    runs=$(sed -E 's/^Done ([0-9]+) runs in ([0-9]+).*/\1 runs in \2 s/' <<<"$done_line")
    printf '%-20s ok      %s, corpus %d -> %d inputs\n' "$t" "$runs" "$before" "$after"
  else
    status=1
    what=$(grep -m1 -E '^fuzz_[a-z_]+( [A-Za-z_]+)?: |ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error|SUMMARY' "$log" || true)
    input=$(grep -m1 -oE "Test unit written to [^ ]+" "$log" | sed 's/^Test unit written to //' || true)
    printf '%-20s FAILED  exit %d: %s\n' "$t" "$rc" "${what:-see the log}"
    printf '%-20s         input %s, log %s\n' "" "${input:-(none)}" "$log"
  fi
done
exit $status
