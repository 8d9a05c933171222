#!/bin/bash
# Memcheck over the host program's scripted runs of both plug-ins: no error
# and no leak, but for the 2-byte instance block of a run that never
# passes it to dll_close_.
#   valgrind_test.sh XFERHOST NAMELESS_PLUGIN
# NAMELESS_PLUGIN: a plug-in whose get_name fails and writes nothing.
set -u
xferhost=$1
nameless=$2
failures=0
log=$(mktemp)
trap 'rm -f "$log"' EXIT

memcheck() {
  valgrind --tool=memcheck --leak-check=full --show-leak-kinds=definite,indirect,possible \
    --errors-for-leak-kinds=definite,indirect,possible --error-exitcode=99 --log-file="$log" \
    "$xferhost" "$@" > /dev/null
}

# clean [--status N] ARGS: no error, no leak, and exit status N (default 0).
clean() {
  local expected=0
  if [ "$1" = --status ]; then expected=$2; shift 2; fi
  memcheck "$@"
  local status=$?
  if [ $status -ne "$expected" ] || ! grep -q 'ERROR SUMMARY: 0 errors' "$log"; then
    echo "FAIL (status $status): xferhost $*"; cat "$log"; failures=$((failures + 1))
  else
    echo "ok: xferhost $*"
  fi
}

clean framing --keys space,end,enter
clean framing --params 'xyz,BLK,\r\n' --keys select,tab,space,esc --screen
clean rawline --params 'xx,CB' --keys home,down,space,end,enter
clean rawline --null-params --keys enter
clean framing --home '/nowhere/' --keys esc
clean rawline --check "$(dirname "$xferhost")/samples/DLLS/XFER/Rawline_.L01"
# A name get_name never wrote is never read.
clean --status 2 "$nameless" --keys esc

# The one leak there must be: the instance the host never closed.
memcheck framing --keys esc --leave-open
if grep -q 'definitely lost: 2 bytes in 1 blocks' "$log" && grep -q 'dll_open_' "$log" &&
   grep -q 'indirectly lost: 0 bytes' "$log" && grep -q 'possibly lost: 0 bytes' "$log" &&
   grep -q 'ERROR SUMMARY: 1 errors' "$log"; then
  echo "ok: the unclosed instance is the only leak"
else
  echo "FAIL: expected exactly the 2-byte instance block lost"; cat "$log"; failures=$((failures + 1))
fi

if [ "$failures" -ne 0 ]; then echo "$failures failure(s)"; exit 1; fi
echo "memcheck clean"
