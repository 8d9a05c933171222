#!/bin/bash
# The main job: builds the Linux i686 tree and opens a plug-in's option
# dialog in this terminal through the host program. Arguments go to
# xferhost; without any it opens FRAMING_'s dialog.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake --preset linux-i686 >/dev/null
cmake --build --preset linux-i686 >/dev/null
[ $# -gt 0 ] || set -- framing
exec build/linux-i686/stage/xferhost "$@"
