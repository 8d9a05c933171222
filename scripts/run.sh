#!/bin/bash
# The main job: builds the Linux i686 tree and opens a plug-in's option
# dialog in this terminal through the host program. Arguments go to
# xferhost; without any it opens FRAMING_'s dialog. With --windows first it
# builds the Windows tree instead and opens the dialog under Wine, in
# Wine's console in this terminal.
set -euo pipefail
cd "$(dirname "$0")/.."

windows=no
if [ "${1:-}" = --windows ]; then
  windows=yes
  shift
fi
scripts/setup.sh
[ $# -gt 0 ] || set -- framing
if [ $windows = yes ]; then
  export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  cmake --preset windows-i686 >/dev/null
  cmake --build --preset windows-i686 >/dev/null
  exec scripts/wine-console.sh build/windows-i686/stage/xferhost.exe "$@"
fi
cmake --preset linux-i686 >/dev/null
cmake --build --preset linux-i686 >/dev/null
exec build/linux-i686/stage/xferhost "$@"
