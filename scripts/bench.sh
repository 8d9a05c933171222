#!/bin/bash
# The benchmarks: builds the benchmark programs for both 32-bit presets, runs
# them, and collects their raw figures and the binaries' listings in
# build/bench-results/; bench_report (bench/bench_report.cpp) then writes the
# report from them, each figure against its target, with the machine it ran
# on: build/bench-results/RESULTS.md, or with --update the committed
# bench/RESULTS.md. Instruction counts come from callgrind (Linux), times
# from the programs' own clocks (Linux, and Windows under Wine); every figure
# is the median of several runs.
#   BENCH_RUNS   runs of each measurement (default 5)
#   BENCH_JOBS   callgrind runs at a time (default: one per core)
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-}" in
  "") update=no ;;
  --update) update=yes ;;
  *) echo "usage: scripts/bench.sh [--update]" >&2; exit 2 ;;
esac

scripts/setup.sh

runs=${BENCH_RUNS:-5}
max_jobs=${BENCH_JOBS:-$(nproc)}
linux=build/bench-linux
windows=build/bench-windows
rebound=build/bench-windows-rebound
work=build/bench-results
results=$work/RESULTS.md
rounds=20        # setup_parms round trips in one callgrind run
load_cycles=20   # load/unload cycles in one callgrind run
rebound_hostlib=HOSTAPP.DLL
rebound_screenkit=scrkit32.dll

export WINEDEBUG=-all
# No Mono or Gecko: nothing here needs them, and their installers would stall.
export WINEDLLOVERRIDES="mscoree,mshtml="

say() { echo "== $*" >&2; }
export LC_ALL=C
rm -rf "$work"
mkdir -p "$work/cg"

say "configure and build: $linux, $windows, $rebound"
cmake --preset linux-i686 -B "$linux" -DXFER_BENCH=ON -DXFER_TESTS=OFF >"$work/configure-linux.log"
cmake --build "$linux" --target benchmarks >"$work/build-linux.log"
cmake --preset windows-i686 -B "$windows" -DXFER_BENCH=ON -DXFER_TESTS=OFF >"$work/configure-windows.log"
cmake --build "$windows" --target benchmarks >"$work/build-windows.log"
# The plug-ins bound to host DLLs of other names, for the import check.
cmake --preset windows-i686 -B "$rebound" -DXFER_TESTS=OFF \
  -DXFER_HOSTLIB_DLL=$rebound_hostlib -DXFER_SCREENKIT_DLL=$rebound_screenkit >"$work/configure-rebound.log"
cmake --build "$rebound" --target framing rawline >"$work/build-rebound.log"
wineboot --init >/dev/null 2>&1 || true

lb=$linux/bench
wb=$windows/bench
wine_run() { WINEPATH="$(cd "$windows/stage" && pwd)" wine "$@"; }

# ---- callgrind runs, as many at a time as there are cores

# cg NAME FUNCTION PROGRAM ARGS...: instructions collected inside FUNCTION only.
cg() {
  local name=$1 fn=$2
  shift 2
  local file=$work/cg/$name.out
  if ! valgrind --tool=callgrind --collect-atstart=no --toggle-collect="$fn" \
    --callgrind-out-file="$file" "$@" >"$file.log" 2>&1; then
    echo "failed: $*" >"$file.failed"
  fi
}
spawn() {
  while [ "$(jobs -rp | wc -l)" -ge "$max_jobs" ]; do wait -n || true; done
  "$@" &
}

say "callgrind: $runs runs of each measurement, $max_jobs at a time"
sizes="16 1024 1048576"
for r in $(seq "$runs"); do
  for base in Framing_ Rawline_; do
    for side in plugin direct; do
      spawn cg "round-$side-$base-$r" "bench_${side}_round" $lb/bench_roundtrip $side $base $rounds
    done
    for size in 0 $sizes; do
      spawn cg "situ-$base-$size-$r" bench_scan_round $lb/bench_scan_setup $base $size 1
    done
  done
  for size in $sizes; do
    spawn cg "scan-$size-$r" bench_scan_all $lb/bench_scan count $size
  done
  for kind in Framing_ Rawline_ empty imports; do
    spawn cg "load-$kind-now-$r" bench_load_cycles $lb/bench_load count $kind $load_cycles
    spawn cg "load-$kind-lazy-$r" bench_load_cycles $lb/bench_load count $kind $load_cycles lazy
  done
done
wait
if ls "$work"/cg/*.failed >/dev/null 2>&1; then
  for f in "$work"/cg/*.failed; do cat "$f" "${f%.failed}.log" >&2; done
  exit 1
fi

# Where a load cycle's instructions go, for the report's table of the
# dynamic loader's functions.
for kind in Framing_ empty imports; do
  callgrind_annotate --inclusive=yes --threshold=100 "$work/cg/load-$kind-now-1.out" >"$work/load-$kind-inclusive.txt" 2>/dev/null
done

# ---- native and Wine runs, one at a time: they measure time

say "allocations, toolkit call sequences, times"
for base in Framing_ Rawline_; do
  $lb/bench_roundtrip verify $base >"$work/verify-linux-$base.txt"
  wine_run $wb/bench_roundtrip.exe verify $base >"$work/verify-windows-$base.txt"
  $lb/bench_allocs $base 10 >"$work/allocs-linux-$base.txt"
  wine_run $wb/bench_allocs.exe $base 10 >"$work/allocs-windows-$base.txt"
done
for r in $(seq "$runs"); do
  for base in Framing_ Rawline_; do
    $lb/bench_roundtrip time $base 500 >"$work/time-round-linux-$base-$r.txt"
    wine_run $wb/bench_roundtrip.exe time $base 200 >"$work/time-round-windows-$base-$r.txt"
    $lb/bench_load time $base 2000 >"$work/time-load-linux-$base-$r.txt"
    wine_run $wb/bench_load.exe time $base 500 >"$work/time-load-windows-$base-$r.txt"
  done
  for size in $sizes; do
    $lb/bench_scan time $size >"$work/time-scan-linux-$size-$r.txt"
    wine_run $wb/bench_scan.exe time $size >"$work/time-scan-windows-$size-$r.txt"
  done
done

# ---- the binaries: listings and sizes for the footprint section

say "footprint"
fp=$work/footprint
mkdir -p "$fp"
stripped_size() { local copy; copy=$(mktemp); "$1" -o "$copy" "$2"; stat -c %s "$copy"; rm -f "$copy"; }
for base in Framing_ Rawline_; do
  i686-w64-mingw32-objdump -p $windows/stage/DLLS/XFER/$base.dll >"$fp/pe-$base.dll.txt"
  i686-w64-mingw32-objdump -p $rebound/stage/DLLS/XFER/$base.dll >"$fp/pe-rebound-$base.dll.txt"
  readelf -d -W $linux/stage/DLLS/XFER/$base.so >"$fp/dynamic-$base.so.txt"
  readelf -r -W $linux/stage/DLLS/XFER/$base.so >"$fp/relocations-$base.txt"
  echo "$base.dll: $(stripped_size i686-w64-mingw32-strip $windows/stage/DLLS/XFER/$base.dll)" >>"$fp/sizes.txt"
  echo "$base.so: $(stripped_size strip $linux/stage/DLLS/XFER/$base.so)" >>"$fp/sizes.txt"
done
readelf -r -W $lb/DLLS/XFER/Empty___.so >"$fp/relocations-Empty___.txt"
readelf -r -W $lb/DLLS/XFER/Imports_.so >"$fp/relocations-Imports_.txt"
# check NAME ARGS...: tests/check_binaries.sh's output and exit status.
check() {
  local name=$1 status=0
  shift
  bash tests/check_binaries.sh "$@" >"$fp/check-$name.txt" 2>&1 || status=$?
  echo "$name: $status" >>"$fp/check-status.txt"
}
check pe pe i686-w64-mingw32-objdump i686-w64-mingw32-strip hostlib.dll screenkit.dll \
  $windows/stage/DLLS/XFER/Framing_.dll $windows/stage/DLLS/XFER/Rawline_.dll
check elf elf readelf strip $linux/stage/DLLS/XFER/Framing_.so $linux/stage/DLLS/XFER/Rawline_.so
check rebound pe i686-w64-mingw32-objdump i686-w64-mingw32-strip \
  $rebound_hostlib $rebound_screenkit $rebound/stage/DLLS/XFER/Framing_.dll $rebound/stage/DLLS/XFER/Rawline_.dll
check rebound-default pe i686-w64-mingw32-objdump i686-w64-mingw32-strip \
  hostlib.dll screenkit.dll $rebound/stage/DLLS/XFER/Framing_.dll $rebound/stage/DLLS/XFER/Rawline_.dll

# ---- the report: how the figures were taken and where, then bench_report

say "writing $results"
git diff --quiet HEAD -- . 2>/dev/null && uncommitted=no || uncommitted=yes
cat >"$work/run.txt" <<EOF
date: $(date -u '+%Y-%m-%d %H:%M UTC')
commit: $(git rev-parse --short HEAD)
uncommitted changes: $uncommitted
runs: $runs
rounds: $rounds
load cycles: $load_cycles
sizes: $sizes
rebound hostlib: $rebound_hostlib
rebound screenkit: $rebound_screenkit
rebound build: $rebound
cpu: $(lscpu | sed -n 's/^Model name: *//p' | head -1)
cores: $(nproc)
os: $(. /etc/os-release && echo "$PRETTY_NAME")
kernel: $(uname -r)
g++: $(g++ --version | head -1)
mingw g++: $(i686-w64-mingw32-g++-posix --version | head -1)
wine: $(wine --version 2>/dev/null)
valgrind: $(valgrind --version)
cmake: $(cmake --version | head -1)
EOF
$lb/bench_report "$work" >"$results.new"
mv "$results.new" "$results"
if [ $update = yes ]; then
  cp "$results" bench/RESULTS.md
  say "done: $results, copied to bench/RESULTS.md"
else
  say "done: $results (scripts/bench.sh --update writes bench/RESULTS.md)"
fi
