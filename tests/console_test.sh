#!/bin/bash
# The Windows console front end end to end: xferhost.exe runs under Wine in
# a tmux pane, whose console Wine keeps in the Unix terminal. Wine's console
# passes arrows, Tab, Shift-Tab, Enter, Space and letters on as key records;
# Home and End arrive as virtual key 0 and a lone Escape late, and no mouse
# events arrive at all, so those are left to test_console's input records.
#   console_test.sh WINE XFERHOST_EXE
set -u
xferhost="WINEDEBUG=-all '$1' '$2'"
. "$(dirname "$0")/tmux_lib.sh"

echo "== FRAMING_: Down, Space, Tab to OK, Enter gives blk"
start framing "" "ASTM 1381" && {
  expect "[√] plain frames" "the dialog, drawn in the console, plain frames marked"
  keys Down
  keys Space
  expect "[√] blk" "space marks blk"
  expect "[ ] plain frames" "and clears plain frames"
  keys Tab
  keys Enter
  wait_for 'exit status'
  expect 'result: 0' "accepted"
  expect 'params: "blk"' "new parameter string"
}

echo "== FRAMING_: a change, a letter, then Escape keeps the old string"
start framing "blk" "ASTM 1381" && {
  expect "[√] blk" "blk marked from the parameter string"
  keys Space
  keys x
  expect "[√] plain frames" "space switched, the letter did nothing"
  keys Escape
  wait_for 'exit status'
  expect 'result: 1' "cancelled"
  expect 'params: "blk"' "parameter string unchanged"
}

echo "== RAWLINE_: Up from OK, Space, Tab round to OK, Enter gives cd"
start rawline "" "No protocol" && {
  expect "[√] ce" "ce marked at first"
  keys Up
  keys Space
  expect "[√] cd" "space marks cd"
  keys Tab
  keys Enter
  wait_for 'exit status'
  expect 'params: "cd"' "accepted"
}

echo "== RAWLINE_: Shift-Tab, Space, Enter, Enter, results through a pipe"
launch "$xferhost rawline --params CB | cat" "No protocol" && {
  expect "[√] cb" "cb marked from the parameter string"
  keys BTab BTab BTab BTab
  keys Space
  expect "[√] cs" "space on cs, four fields back"
  keys Enter Enter Enter Enter Enter
  wait_for 'exit status'
  expect 'params: "cs"' "Enter walks to OK and accepts"
}

echo "== Ctrl-C cancels"
start framing "blk" "ASTM 1381" && {
  keys Space
  keys C-c
  wait_for 'exit status'
  expect 'result: 1' "cancelled"
  expect 'params: "blk"' "parameter string unchanged"
  expect 'exit status 0' "exit status 0"
}

finish "console test"
