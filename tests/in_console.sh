#!/bin/bash
# Runs a Windows test program under Wine with a console: inside a
# pseudo-terminal of 100 x 30 (script(1)), its own output kept apart from
# what the console draws. Fails unless the program exits 0 and GoogleTest
# says every test passed, since a console event can end a process quietly.
#   in_console.sh WINE PROGRAM [ARGS...]
set -u
log=$(mktemp)
trap 'rm -f "$log"' EXIT
command=$(printf '%q ' "$@")
script -qec "stty cols 100 rows 30; $command >'$log' 2>&1; echo \"exit status \$?\" >>'$log'" /dev/null >/dev/null
tr -d '\r' <"$log"
grep -q '^exit status 0$' "$log" && tr -d '\r' <"$log" | grep -q '^\[  PASSED  \]'
