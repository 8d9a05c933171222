#!/bin/bash
# The benchmarks: builds the benchmark programs for both 32-bit presets, runs
# them and writes a report, each figure against its target, with the machine
# it ran on: build/bench-results/RESULTS.md, or with --update the committed
# bench/RESULTS.md. Instruction counts come from callgrind (Linux), times
# from the programs' own clocks (Linux, and Windows under Wine); every figure
# is the median of several runs. Raw outputs stay in build/bench-results/.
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

# The instructions of one run, and the median over all runs of NAME.
ir() { sed -n 's/^totals: //p' "$work/cg/$1.out"; }
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ir_median() { for r in $(seq "$runs"); do ir "$1-$r"; done | median; }
ir_spread() { for r in $(seq "$runs"); do ir "$1-$r"; done | sort -n | awk 'NR == 1 { lo = $1 } { hi = $1 } END { print hi - lo }'; }
calc() { awk "BEGIN { printf \"$1\", $2 }"; }
verdict() { awk "BEGIN { print (($1) ? \"met\" : \"**missed**\") }"; }

# Self instructions of each object in a callgrind file.
by_object() {
  awk '
    function name_of(s,   id, close_at, rest) {
      sub(/^[a-z]+=/, "", s)
      if (substr(s, 1, 1) != "(") return s
      close_at = index(s, ")"); id = substr(s, 2, close_at - 2); rest = substr(s, close_at + 2)
      if (rest != "") names[id] = rest
      return names[id]
    }
    /^ob=/ { ob = name_of($0); next }
    /^cob=/ { name_of($0); next }
    /^calls=/ { skip = 1; next }
    /^[0-9+*-]/ { if (skip) { skip = 0; next } cost[ob] += $2; next }
    END { for (o in cost) { n = o; sub(/.*\//, "", n); if (n == "???") n = "(unnamed)"; print n "\t" cost[o] } }
  ' "$work/cg/$1.out" | sort -t "$(printf '\t')" -k2,2nr
}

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
field() { sed -n "s/^$2: *//p" "$1" | tr -d '\r' | head -1; }
field_median() { for r in $(seq "$runs"); do field "$work/$1-$r.txt" "$2"; done | median; }
field_range() { for r in $(seq "$runs"); do field "$work/$1-$r.txt" "$2"; done | sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 } END { print lo " to " hi }'; }

say "footprint"
pe_check=$(bash tests/check_binaries.sh pe i686-w64-mingw32-objdump i686-w64-mingw32-strip hostlib.dll screenkit.dll \
  $windows/stage/DLLS/XFER/Framing_.dll $windows/stage/DLLS/XFER/Rawline_.dll 2>&1) && pe_status=0 || pe_status=$?
elf_check=$(bash tests/check_binaries.sh elf readelf strip \
  $linux/stage/DLLS/XFER/Framing_.so $linux/stage/DLLS/XFER/Rawline_.so 2>&1) && elf_status=0 || elf_status=$?
rebound_check=$(bash tests/check_binaries.sh pe i686-w64-mingw32-objdump i686-w64-mingw32-strip \
  $rebound_hostlib $rebound_screenkit $rebound/stage/DLLS/XFER/Framing_.dll $rebound/stage/DLLS/XFER/Rawline_.dll 2>&1) &&
  rebound_status=0 || rebound_status=$?
rebound_default_check=$(bash tests/check_binaries.sh pe i686-w64-mingw32-objdump i686-w64-mingw32-strip \
  hostlib.dll screenkit.dll $rebound/stage/DLLS/XFER/Framing_.dll $rebound/stage/DLLS/XFER/Rawline_.dll 2>&1) &&
  rebound_default_status=0 || rebound_default_status=$?
stripped_size() { local copy; copy=$(mktemp); "$1" -o "$copy" "$2"; stat -c %s "$copy"; rm -f "$copy"; }
pe_imports() {  # per DLL: what is imported, by ordinal or by name
  i686-w64-mingw32-objdump -p "$1" | awk '
    function flush(   i, j, t, list) {
      if (dll == "") return
      for (i = 2; i <= n; i++) for (j = i; j > 1 && ord[j - 1] > ord[j]; j--) { t = ord[j]; ord[j] = ord[j - 1]; ord[j - 1] = t }
      for (i = 1; i <= n; i++) list = list " " ord[i]
      out = out sep dll ":" (n ? " ordinals" list : "") names
      sep = "; "; dll = ""; n = 0; names = ""; rows = 0
    }
    /^[ \t]*DLL Name:/ { flush(); dll = $3; next }
    dll != "" && /vma:/ { rows = 1; next }
    dll != "" && rows && /^[ \t]*$/ { flush(); next }
    dll != "" && rows && $3 == "<none>" { ord[++n] = $2 + 0; next }
    dll != "" && rows && NF >= 3 { names = names " " $3; next }
    END { flush(); print out }'
}
pe_dll_names() { i686-w64-mingw32-objdump -p "$1" | sed -n 's/^\s*DLL Name: //p' | tr '\n' ' '; }
elf_needed() { readelf -d -W "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' '; }
elf_runpath() { readelf -d -W "$1" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p'; }
symbol_relocations() { readelf -r -W "$1" | awk '/R_386_(GLOB_DAT|JUMP_SLOT|32|PC32) / { n++ } END { print n + 0 }'; }

# ---- the report

say "writing $results"
machine_cpu=$(lscpu | sed -n 's/^Model name: *//p' | head -1)
machine_os=$(. /etc/os-release && echo "$PRETTY_NAME")
kernel=$(uname -r)
{
cat <<EOF
# Benchmark results

Generated by \`scripts/bench.sh\` on $(date -u '+%Y-%m-%d %H:%M UTC') from commit
$(git rev-parse --short HEAD)$(git diff --quiet HEAD -- . 2>/dev/null || echo " (with uncommitted changes)"). Do not edit: run the script again.
Every instruction count and time is the median of $runs runs (counts of calls
and allocations come from one run: they do not vary). Instruction counts (Ir)
are callgrind's, collected only inside the function named, so start-up and
warm-up are left out.

## Machine

| | |
|---|---|
| CPU | $machine_cpu |
| cores | $(nproc) |
| OS | $machine_os, $kernel |
| g++ | $(g++ --version | head -1) |
| MinGW-w64 g++ | $(i686-w64-mingw32-g++-posix --version | head -1) |
| Wine | $(wine --version 2>/dev/null) |
| valgrind | $(valgrind --version) |
| CMake | $(cmake --version | head -1) |

EOF

echo "## 1. Frame overhead: one setup_parms round trip"
echo
cat <<EOF
A round is one \`setup_parms\` call of the staged plug-in: open the screen file
(screen set 01 of the staged tree), load \`popup\`, the initial marks, the scan
of the parameter string, a scripted run, acceptance and the copy of the answer.
The baseline (\`direct\`) is a dialog written straight onto the toolkit: the
same toolkit calls in the same order on the same dialog with the same keys,
with the screen-file name composed once before the rounds. Ir per round is
one callgrind run of $rounds rounds divided by $rounds (\`bench_plugin_round\`,
\`bench_direct_round\` in bench/bench_roundtrip.cpp).

| plug-in | parameters, keys | toolkit calls (plug-in / direct) | plug-in Ir per round | direct Ir per round | frame adds | target | |
|---|---|---|---:|---:|---:|---:|---|
EOF
for base in Framing_ Rawline_; do
  p=$(ir_median "round-plugin-$base")
  d=$(ir_median "round-direct-$base")
  if [ $base = Framing_ ]; then what='`blk`; space, space, end, enter'; else what='`cb`; home, space, end, enter'; fi
  calls=$(field "$work/verify-linux-$base.txt" "toolkit calls" | sed 's/plug-in //; s/, direct / \/ /')
  same=$(field "$work/verify-linux-$base.txt" sequences)
  same_w=$(field "$work/verify-windows-$base.txt" sequences)
  echo "| $base | $what | $calls, $same (Windows: $same_w) | $(calc %.0f "$p / $rounds") | $(calc %.0f "$d / $rounds") | $(calc %.2f%% "($p - $d) * 100 / $d") | 5% | $(verdict "($p - $d) * 100 / $d <= 5") |"
done
echo
echo "Spread between the runs (largest less smallest Ir of a whole run): $(for base in Framing_ Rawline_; do for side in plugin direct; do printf '%s %s %s, ' $base $side "$(ir_spread round-$side-$base)"; done; done | sed 's/, $/./')"
echo
echo "Where the instructions go, per round (self Ir of each object, run 1):"
echo
for base in Framing_ Rawline_; do
  echo "| $base: object | plug-in | direct | difference |"
  echo "|---|---:|---:|---:|"
  join -t "$(printf '\t')" -a1 -a2 -e 0 -o 0,1.2,2.2 \
    <(by_object "round-plugin-$base-1" | sort -t "$(printf '\t')" -k1,1) \
    <(by_object "round-direct-$base-1" | sort -t "$(printf '\t')" -k1,1) |
    sort -t "$(printf '\t')" -k2,2nr |
    awk -F '\t' -v n=$rounds '{ printf "| %s | %.0f | %.0f | %+.0f |\n", $1, $2 / n, $3 / n, ($2 - $3) / n }'
  echo
done
cat <<EOF
The plug-in's own code (its .so) and the host library (\`entry_hook\` on entry
to every function, \`home_directory\`) make up the frame's share, with the C
library's extra share: the plug-in composes the screen-file name with
\`sprintf\` in every call, the baseline once. The direct dialog's own code is
in \`bench_roundtrip\`.

Wall time, for information (the two sides interleaved in one process, median
of the per-round medians; file I/O and Wine's system calls make it noisy):

| plug-in | Linux: plug-in / direct | Windows under Wine: plug-in / direct |
|---|---:|---:|
EOF
for base in Framing_ Rawline_; do
  echo "| $base | $(field_median time-round-linux-$base 'plug-in median ns') ns / $(field_median time-round-linux-$base 'direct median ns') ns = $(field_median time-round-linux-$base ratio) | $(field_median time-round-windows-$base 'plug-in median ns') ns / $(field_median time-round-windows-$base 'direct median ns') ns = $(field_median time-round-windows-$base ratio) |"
done
echo
echo "### Heap allocations by the plug-in itself"
echo
echo "| plug-in | platform | in setup_parms | in get_name | target | | dll_open_ (its instance block) | all allocations per setup_parms (toolkit's included) |"
echo "|---|---|---:|---:|---:|---|---:|---:|"
for base in Framing_ Rawline_; do
  for platform in linux windows; do
    f=$work/allocs-$platform-$base.txt
    s=$(field "$f" "setup_parms plug-in allocations")
    g=$(field "$f" "get_name plug-in allocations")
    o=$(field "$f" "dll_open_ plug-in allocations" | cut -d' ' -f1)
    all=$(field "$f" "setup_parms other allocations")
    [ -n "$all" ] && all=$(calc %.0f "($all + $s) / $(field "$f" rounds)") || all="not counted"
    echo "| $base | $platform | $s | $g | 0 | $(verdict "$s + $g == 0") | $o | $all |"
  done
done
echo
echo "Over $(field "$work/allocs-linux-Framing_.txt" rounds) setup_parms rounds (same scenario as above) and as many sets of three get_name calls (widths 32, 4, -1)."
echo "Linux: $(field "$work/allocs-linux-Framing_.txt" method)."
echo "Windows: $(field "$work/allocs-windows-Framing_.txt" method); the plug-in imports from msvcrt.dll: $(field "$work/allocs-windows-Framing_.txt" 'imports from msvcrt.dll') (Framing_), $(field "$work/allocs-windows-Rawline_.txt" 'imports from msvcrt.dll') (Rawline_)."
echo "The one allocation in dll_open_ is the 2-byte instance block; that the count sees it shows the counting reaches the plug-in's calls."
echo

echo "## 2. Scan cost per byte"
echo
cat <<EOF
Parameter strings made of the 16-byte run \`blk cs,ce<TAB>cb cd \` over and
over. \`next_token\` (frame/scan.cpp, compiled with the plug-ins' flags, its
\`entry_hook\` bound to the host library) scans 1 MiB in all: the 16 B string
65536 times, the 1 KiB string 1024 times, the 1 MiB string once
(\`bench_scan_all\` in bench/bench_scan.cpp).

| string | Ir per byte | ns per byte, Linux | ns per byte, Wine |
|---|---:|---:|---:|
EOF
for size in $sizes; do
  case $size in 16) label="16 B" ;; 1024) label="1 KiB" ;; *) label="1 MiB" ;; esac
  echo "| $label | $(calc %.2f "$(ir_median scan-$size) / 1048576") | $(field_median time-scan-linux-$size 'median ns per byte') | $(field_median time-scan-windows-$size 'median ns per byte') |"
done
small=$(ir_median scan-16)
large=$(ir_median scan-1048576)
ratio=$(calc %.3f "($small > $large ? $small / $large : $large / $small)")
echo
echo "Per-byte cost, 16 B against 1 MiB: ${ratio}x; target at most 1.5x: $(verdict "$ratio <= 1.5")."
echo
cat <<EOF
The same through the real thing: \`setup_parms\` of the staged plug-in with
the string as its parameter string, the dialog cancelled at once
(\`bench_scan_round\` in bench/bench_scan_setup.cpp): the instructions beyond those of an empty string, per
byte. Each token also goes to the deliverable's token handler, whose toolkit
calls are counted too.

| plug-in | empty string, Ir | 16 B | 1 KiB | 1 MiB | 16 B against 1 MiB | target | |
|---|---:|---:|---:|---:|---:|---:|---|
EOF
for base in Framing_ Rawline_; do
  zero=$(ir_median situ-$base-0)
  row="| $base | $zero"
  for size in $sizes; do row="$row | $(calc %.2f "($(ir_median situ-$base-$size) - $zero) / $size")"; done
  a=$(calc %.6f "($(ir_median situ-$base-16) - $zero) / 16")
  b=$(calc %.6f "($(ir_median situ-$base-1048576) - $zero) / 1048576")
  r=$(calc %.3f "($a > $b ? $a / $b : $b / $a)")
  echo "$row | ${r}x | 1.5x | $(verdict "$r <= 1.5") |"
done
echo

echo "## 3. Load cost"
echo
cat <<EOF
One cycle loads a staged plug-in (its screen tables are filled as it loads),
looks up \`setup_parms\` and unloads it. The baseline, against which the
target is set, is \`Imports_\`: an empty library built with the plug-ins'
flags, exports and links that binds to every function a plug-in imports but
has none of their code (bench/empty_plugin.cpp), so the plug-in against it is
what the plug-in's own code and load-time work add. \`Empty___\`, the same
library binding to one import of each library only, is the second figure:
against it the plug-in also pays for binding its imports by name.
The stand-ins are loaded already, as in the host. Each cycle is checked to
unload the library for real.

Linux, callgrind, Ir per cycle ($load_cycles cycles a run, \`bench_load_cycles\`):

| library | symbol relocations | Ir per cycle, all bound at load (RTLD_NOW, as the host program loads) | against Imports_ | target | | against Empty___ | Ir per cycle, calls bound lazily (RTLD_LAZY) | against Empty___ |
|---|---:|---:|---:|---:|---|---:|---:|---:|
EOF
en=$(ir_median load-empty-now)
el=$(ir_median load-empty-lazy)
in=$(ir_median load-imports-now)
for kind in Framing_ Rawline_ empty imports; do
  case $kind in
    empty) file=$lb/DLLS/XFER/Empty___.so; name=Empty___ ;;
    imports) file=$lb/DLLS/XFER/Imports_.so; name=Imports_ ;;
    *) file=$linux/stage/DLLS/XFER/$kind.so; name=$kind ;;
  esac
  n=$(ir_median load-$kind-now)
  l=$(ir_median load-$kind-lazy)
  case $kind in
    empty) echo "| $name | $(symbol_relocations "$file") | $(calc %.0f "$n / $load_cycles") | $(calc %.3fx "$n / $in") | | | 1 | $(calc %.0f "$l / $load_cycles") | 1 |" ;;
    imports) echo "| $name | $(symbol_relocations "$file") | $(calc %.0f "$n / $load_cycles") | 1 | | | $(calc %.3fx "$n / $en") | $(calc %.0f "$l / $load_cycles") | $(calc %.3fx "$l / $el") |" ;;
    *) echo "| $name | $(symbol_relocations "$file") | $(calc %.0f "$n / $load_cycles") | $(calc %.3fx "$n / $in") | 1.5x | $(verdict "$n / $in <= 1.5") | $(calc %.3fx "$n / $en") | $(calc %.0f "$l / $load_cycles") | $(calc %.3fx "$l / $el") |" ;;
  esac
done
echo
echo "Windows under Wine, LoadLibrary/FreeLibrary of the plug-in, Empty___.dll and Imports_.dll interleaved in one process, 500 cycles each per run; median over the cycles, then over $runs runs. Linux wall time likewise (2000 cycles), for information:"
echo
echo "| plug-in | Wine: plug-in / Empty___ / Imports_ | against Imports_ (range over runs) | target | | against Empty___ | Linux: plug-in / Empty___ / Imports_ | against Imports_ | against Empty___ |"
echo "|---|---:|---:|---:|---|---:|---:|---:|---:|"
for base in Framing_ Rawline_; do
  w=time-load-windows-$base
  l=time-load-linux-$base
  wr=$(field_median $w 'ratio to imports')
  echo "| $base | $(field_median $w 'plug-in median ns') / $(field_median $w 'empty median ns') / $(field_median $w 'imports median ns') ns | $wr ($(field_range $w 'ratio to imports')) | 1.5x | $(verdict "$wr <= 1.5") | $(field_median $w ratio) | $(field_median $l 'plug-in median ns') / $(field_median $l 'empty median ns') / $(field_median $l 'imports median ns') ns | $(field_median $l 'ratio to imports') | $(field_median $l ratio) |"
done
echo
echo "Where a Linux load cycle's instructions go (inclusive Ir per cycle, run 1; \`library_loaded\` is the load-time constructor, the plug-ins' table filling included):"
echo
echo "| function | Framing_ | Empty___ | Imports_ |"
echo "|---|---:|---:|---:|"
callgrind_annotate --inclusive=yes --threshold=100 "$work/cg/load-Framing_-now-1.out" >"$work/load-Framing_-inclusive.txt" 2>/dev/null
callgrind_annotate --inclusive=yes --threshold=100 "$work/cg/load-empty-now-1.out" >"$work/load-empty-inclusive.txt" 2>/dev/null
callgrind_annotate --inclusive=yes --threshold=100 "$work/cg/load-imports-now-1.out" >"$work/load-imports-inclusive.txt" 2>/dev/null
inclusive() { awk -v f="$2" '!done && ($0 ~ ":" f " " || $0 ~ ":" f "\\(" || $0 ~ ":" f "$") { gsub(",", "", $1); print $1; done = 1 }' "$1"; }
for fn in _dl_relocate_object _dl_lookup_symbol_x _dl_map_object _dl_map_object_deps _dl_init library_loaded _dl_close; do
  a=$(inclusive "$work/load-Framing_-inclusive.txt" $fn)
  b=$(inclusive "$work/load-empty-inclusive.txt" $fn)
  c=$(inclusive "$work/load-imports-inclusive.txt" $fn)
  echo "| \`$fn\` | $(calc %.0f "${a:-0} / $load_cycles") | $(calc %.0f "${b:-0} / $load_cycles") | $(calc %.0f "${c:-0} / $load_cycles") |"
done
echo
pn=$(ir_median load-Framing_-now)
ra=$(inclusive "$work/load-Framing_-inclusive.txt" _dl_relocate_object)
rb=$(inclusive "$work/load-empty-inclusive.txt" _dl_relocate_object)
sa=$(symbol_relocations $linux/stage/DLLS/XFER/Framing_.so)
sb=$(symbol_relocations $lb/DLLS/XFER/Empty___.so)
echo "Framing_ against Empty___: $(calc %.0f "($pn - $en) / $load_cycles") Ir more per cycle, of which binding symbols (\`_dl_relocate_object\`) takes $(calc %.0f "($ra - $rb) / $load_cycles"): $(calc %.0f "($ra - $rb) / $load_cycles / ($sa - $sb)") Ir for each of the $((sa - sb)) symbol relocations more, each a lookup by name through the process's global scope. Against Imports_, which binds the same functions, Framing_ costs $(calc %.3fx "$pn / $in"). With calls bound lazily the ratio to Empty___ is $(calc %.3fx "$(ir_median load-Framing_-lazy) / $el")."
echo

echo "## 4. Footprint"
echo
echo "| file | stripped size | target | | imports (ordinals or symbols) |"
echo "|---|---:|---:|---|---|"
for base in Framing_ Rawline_; do
  f=$windows/stage/DLLS/XFER/$base.dll
  s=$(stripped_size i686-w64-mingw32-strip "$f")
  echo "| $base.dll | $s | 16384 | $(verdict "$s <= 16384") | $(pe_imports "$f") |"
done
for base in Framing_ Rawline_; do
  f=$linux/stage/DLLS/XFER/$base.so
  echo "| $base.so | $(stripped_size strip "$f") | (listed only) | | NEEDED $(elf_needed "$f")· RUNPATH \`$(elf_runpath "$f")\` |"
done
echo
echo "tests/check_binaries.sh on the DLLs (exports 1-4 by name and ordinal, imports only from hostlib.dll, screenkit.dll, msvcrt.dll, KERNEL32.dll, by ordinal from the first two): exit $pe_status"
echo
echo '```'
echo "$pe_check"
echo '```'
echo
echo "On the .so files (exports, NEEDED, RUNPATH): exit $elf_status"
echo
echo '```'
echo "$elf_check"
echo '```'
echo
echo "Bound to other host DLL names at configure time (\`-DXFER_HOSTLIB_DLL=$rebound_hostlib -DXFER_SCREENKIT_DLL=$rebound_screenkit\`, $rebound): the DLLs import from $(pe_dll_names $rebound/stage/DLLS/XFER/Framing_.dll)(Framing_.dll), $(pe_dll_names $rebound/stage/DLLS/XFER/Rawline_.dll)(Rawline_.dll)."
echo
echo '```'
echo "$rebound_check"
echo '```'
echo
echo "The check given those names: exit $rebound_status; given the default names: exit $rebound_default_status ($(echo "$rebound_default_check" | grep -c '^FAIL') failures: it follows the names it is given, as the binary_face test passes it the configured ones)."
echo
echo "## Summary"
echo
echo "| benchmark | target | result |"
echo "|---|---|---|"
for base in Framing_ Rawline_; do
  p=$(ir_median "round-plugin-$base"); d=$(ir_median "round-direct-$base")
  echo "| frame overhead, $base | at most 5% more Ir than direct | $(calc %.2f%% "($p - $d) * 100 / $d"): $(verdict "($p - $d) * 100 / $d <= 5") |"
done
for base in Framing_ Rawline_; do
  s=$(field "$work/allocs-linux-$base.txt" "setup_parms plug-in allocations"); g=$(field "$work/allocs-linux-$base.txt" "get_name plug-in allocations")
  sw=$(field "$work/allocs-windows-$base.txt" "setup_parms plug-in allocations"); gw=$(field "$work/allocs-windows-$base.txt" "get_name plug-in allocations")
  echo "| allocations in setup_parms and get_name, $base | 0 | Linux $((s + g)), Windows $((sw + gw)): $(verdict "$s + $g + $sw + $gw == 0") |"
done
echo "| scan per byte, 16 B against 1 MiB (next_token) | at most 1.5x | ${ratio}x: $(verdict "$ratio <= 1.5") |"
for base in Framing_ Rawline_; do
  zero=$(ir_median situ-$base-0)
  a=$(calc %.6f "($(ir_median situ-$base-16) - $zero) / 16"); b=$(calc %.6f "($(ir_median situ-$base-1048576) - $zero) / 1048576")
  r=$(calc %.3f "($a > $b ? $a / $b : $b / $a)")
  echo "| scan per byte in setup_parms, $base | at most 1.5x | ${r}x: $(verdict "$r <= 1.5") |"
done
for base in Framing_ Rawline_; do
  n=$(ir_median load-$base-now)
  echo "| load, Linux Ir, $base | at most 1.5x Imports_ | $(calc %.3fx "$n / $in"): $(verdict "$n / $in <= 1.5") (against Empty___, which binds one import of each library: $(calc %.3fx "$n / $en")) |"
done
for base in Framing_ Rawline_; do
  wr=$(field_median time-load-windows-$base 'ratio to imports')
  echo "| load, Windows (Wine) time, $base | at most 1.5x Imports_ | ${wr}x: $(verdict "$wr <= 1.5") (against Empty___: $(field_median time-load-windows-$base ratio)x) |"
done
for base in Framing_ Rawline_; do
  s=$(stripped_size i686-w64-mingw32-strip $windows/stage/DLLS/XFER/$base.dll)
  echo "| stripped size, $base.dll | at most 16384 bytes | $s: $(verdict "$s <= 16384") |"
done
echo "| imports of the DLLs | the two stand-ins, msvcrt.dll, KERNEL32.dll | check_binaries.sh exit $pe_status: $(verdict "$pe_status == 0") |"
} >"$results.new"
mv "$results.new" "$results"
if [ $update = yes ]; then
  cp "$results" bench/RESULTS.md
  say "done: $results, copied to bench/RESULTS.md"
else
  say "done: $results (scripts/bench.sh --update writes bench/RESULTS.md)"
fi
