#!/bin/bash
# The main job: builds the Linux i686 tree and opens a plug-in's option
# dialog in this terminal through the host program. Arguments go to
# xferhost; without any it opens FRAMING_'s dialog. With --windows first it
# builds the Windows tree instead and opens the dialog under Wine, in
# Wine's console in this terminal.
# The host program runs in the caller's directory, so that a file named on
# the command line is the caller's. The build's output is kept out of the
# way while it works and shown in full when it fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

windows=no
if [ "${1:-}" = --windows ]; then
  windows=yes
  shift
fi
[ $# -gt 0 ] || set -- framing

# build PRESET: set-up, configure and build in the repository; on failure
# the commands' output goes to standard error and the script ends with
# their status.
build() {
  local log status=0
  log=$(mktemp "${TMPDIR:-/tmp}/run.XXXXXX.log")
  (cd "$root" && scripts/setup.sh && cmake --preset "$1" &&
    cmake --build --preset "$1") >"$log" 2>&1 || status=$?
  if [ $status -ne 0 ]; then
    cat "$log" >&2
    echo "run.sh: the $1 build failed (exit status $status); its output is above" >&2
    rm -f "$log"
    exit $status
  fi
  rm -f "$log"
}

if [ $windows = yes ]; then
  export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  build windows-i686
  exec "$root/scripts/wine-console.sh" "$root/build/windows-i686/stage/xferhost.exe" "$@"
fi
build linux-i686
exec "$root/build/linux-i686/stage/xferhost" "$@"
