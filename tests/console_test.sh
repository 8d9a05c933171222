#!/bin/bash
# The Windows console front end end to end: xferhost.exe runs under Wine in
# a tmux pane, whose console Wine keeps in the Unix terminal. Wine's console
# passes arrows, Tab, Shift-Tab, Enter, Space and letters on as key records;
# Home and End arrive as virtual key 0 and a lone Escape late, and no mouse
# events arrive at all, so those are left to test_console's input records.
#   console_test.sh WINE XFERHOST_EXE
set -u
xferhost="WINEDEBUG=-all '$1' '$2'"
# The way the README and scripts/run.sh start it.
wrapped="WINE='$1' '$(cd "$(dirname "$0")/.." && pwd)/scripts/wine-console.sh' '$2'"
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
  expect_terminal_back "accepted"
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

# Not through a pipe: Wine leaves the terminal's Ctrl-C on, so it would end
# cat as well. Wine turns the terminal's Ctrl-C into a control event on a
# thread of its own, whose moment against keys typed in the same instant is
# Wine's to choose; the keys come a second later, and test_console holds
# the event against type-ahead itself.
CTRL_C_SETTLE=1 ctrl_c_cancels "" Tab Tab Enter

echo "== through the wrapper, Ctrl-Z does not stop Wine: the dialog goes on, seen"
launch "$wrapped framing" "options" && {
  keys C-z
  keys Down
  keys Space
  expect "[√] blk" "keys after Ctrl-Z reach the dialog"
  keys Tab
  keys Enter
  wait_for 'exit status'
  expect 'params: "blk"' "accepted what was shown"
  expect_terminal_back "Ctrl-Z through the wrapper"
}

echo "== through the wrapper, standard output and standard error away from the terminal: the dialog shows"
launch "$wrapped framing 2>/dev/null | cat" "options" && {
  keys Escape
  wait_for 'exit status'
  expect 'result: 1' "cancelled"
}

echo "== LANG=C: the mark as *"
launch "LANG=C LC_ALL=C $xferhost framing --params blk" "options" && {
  expect "[*] blk" "the mark drawn as *"
  keys Escape
  wait_for 'exit status'
}

echo "== Escape, then Space at once: a cancel, as on a terminal"
start framing "blk" "ASTM 1381" && {
  tmux send-keys -t "$session" Escape Space
  wait_for 'exit status'
  expect 'result: 1' "cancelled"
  expect 'params: "blk"' "parameter string unchanged"
}

echo "== a 40x10 window, which Wine's console cannot enlarge: says what helps"
launch "$xferhost framing" "too small" 40 10 && {
  expect_joined "It needs 15 rows and 56 columns; it has 10 rows and 40 columns." "says how large it must be"
  expect_joined "start again in a larger window" "and what helps"
  keys Escape
  wait_for 'exit status'
  expect 'result: 1' "Escape cancels"
}

finish "console test"
