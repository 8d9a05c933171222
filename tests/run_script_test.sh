#!/bin/bash
# scripts/run.sh in a repository of stand-ins: set-up, cmake, the host
# program and Wine's console are stubs that say where they ran and what
# they were given, so that the script's own work is what is tested: the
# build runs in the repository, the host program in the caller's
# directory with the caller's arguments, and a failed build shows its
# output and stops.
#   run_script_test.sh RUN_SH
set -u
run_sh=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

repo=$work/repo
mkdir -p "$repo/scripts" "$repo/build/linux-i686/stage" "$repo/build/windows-i686/stage" \
  "$work/bin" "$work/caller/sub dir"
cp "$run_sh" "$repo/scripts/run.sh"
cat >"$repo/scripts/setup.sh" <<'STUB'
#!/bin/sh
echo "setup in $PWD" >>"$STUB_LOG"
STUB
cat >"$work/bin/cmake" <<'STUB'
#!/bin/sh
echo "cmake $* in $PWD" >>"$STUB_LOG"
if [ -n "${STUB_CMAKE_FAILS:-}" ] && [ "$1" = --build ]; then
  echo "src/reader.cpp:12:3: error: 'nonesuch' was not declared in this scope" >&2
  echo "ninja: build stopped: subcommand failed." 
  exit 1
fi
echo "-- Configuring done (a line the build prints)"
STUB
for host in "$repo/build/linux-i686/stage/xferhost" "$repo/scripts/wine-console.sh"; do
  cat >"$host" <<'STUB'
#!/bin/sh
echo "host $(basename "$0") in $PWD:$(for a in "$@"; do printf ' [%s]' "$a"; done)"
for last in "$@"; do :; done
case ${last:-} in *.L03) [ -r "$last" ] || { echo "cannot open $last"; exit 2; } ;; esac
STUB
done
chmod +x "$repo/scripts/"*.sh "$work/bin/cmake" "$repo/build/linux-i686/stage/xferhost"
echo "screen" >"$work/caller/sub dir/Framing_.L03"

# case: the arguments run.sh is given | what its standard output must be
# exactly | its exit status. Each runs from "$work/caller/sub dir".
caller="$work/caller/sub dir"
cases=(
  "framing --check Framing_.L03|host xferhost in $caller: [framing] [--check] [Framing_.L03]|0"
  "|host xferhost in $caller: [framing]|0"
  "--windows rawline --check Framing_.L03|host wine-console.sh in $caller: [$repo/build/windows-i686/stage/xferhost.exe] [rawline] [--check] [Framing_.L03]|0"
)
for c in "${cases[@]}"; do
  IFS='|' read -r args want want_status <<<"$c"
  : >"$work/log"
  # shellcheck disable=SC2086
  got=$(cd "$caller" && STUB_LOG=$work/log PATH=$work/bin:$PATH "$repo/scripts/run.sh" $args 2>"$work/err")
  status=$?
  if [ "$got" != "$want" ] || [ "$status" != "$want_status" ] || [ -s "$work/err" ]; then
    echo "FAIL: run.sh $args"
    echo "  stdout: $got"; echo "  wanted: $want"
    echo "  status $status, wanted $want_status; stderr:"; sed 's/^/    /' "$work/err"
    failures=$((failures + 1))
  fi
  if grep -v " in $repo\$" "$work/log" | grep -q .; then
    echo "FAIL: run.sh $args: set-up or cmake ran outside the repository:"
    sed 's/^/    /' "$work/log"
    failures=$((failures + 1))
  fi
done

# A failed build: its output (both streams) is shown, the script says so
# and ends with the build's status, and the host program does not run.
: >"$work/log"
got=$(cd "$caller" && STUB_CMAKE_FAILS=1 STUB_LOG=$work/log PATH=$work/bin:$PATH \
  "$repo/scripts/run.sh" framing 2>"$work/err")
status=$?
for line in "src/reader.cpp:12:3: error: 'nonesuch' was not declared in this scope" \
  "ninja: build stopped: subcommand failed." "run.sh: the linux-i686 build failed (exit status 1); its output is above"; do
  grep -qxF "$line" "$work/err" || {
    echo "FAIL: a failed build: standard error lacks: $line"
    sed 's/^/    /' "$work/err"
    failures=$((failures + 1))
  }
done
[ "$status" = 1 ] || { echo "FAIL: a failed build: exit status $status, wanted 1"; failures=$((failures + 1)); }
[ -z "$got" ] || { echo "FAIL: a failed build: the host program ran: $got"; failures=$((failures + 1)); }

[ $failures -eq 0 ] && echo "run.sh: all cases pass"
[ $failures -eq 0 ]
