#!/bin/bash
# The interactive dialog in a real terminal: xferhost runs in a tmux pane,
# keys go in with send-keys, and the pane is read back with capture-pane.
#   terminal_test.sh XFERHOST
set -u
xferhost="'$1'"
. "$(dirname "$0")/tmux_lib.sh"

echo "== FRAMING_: Down, Space, End, Enter gives blk"
start framing "" "ASTM 1381" && {
  expect "[√] plain frames" "plain frames marked at first"
  keys Down
  keys Space
  expect "[√] blk" "space marks blk"
  expect "[ ] plain frames" "and clears plain frames"
  keys End
  keys Enter
  wait_for 'exit status 0'
  expect 'result: 0' "accepted"
  expect 'params: "blk"' "new parameter string"
}

echo "== FRAMING_: a change then Escape keeps the old string"
start framing "blk" "ASTM 1381" && {
  expect "[√] blk" "blk marked from the parameter string"
  keys Space
  keys Escape
  wait_for 'exit status 0'
  expect 'result: 1' "cancelled"
  expect 'params: "blk"' "parameter string unchanged"
}

echo "== RAWLINE_: Home, Down x3, Space, End, Enter gives cd"
start rawline "" "No protocol" && {
  expect "[√] ce" "ce marked at first"
  keys Home
  keys Down Down Down
  keys Space
  expect "[√] cd" "space marks cd"
  keys End Enter
  wait_for 'exit status 0'
  expect 'result: 0' "accepted"
  expect 'params: "cd"' "new parameter string"
}

echo "== RAWLINE_: Tab and Shift-Tab, then Space on cs"
start rawline "CB" "No protocol" && {
  expect "[√] cb" "cb marked from the parameter string"
  keys Tab Tab BTab
  keys Space
  expect "[√] cs" "space on cs"
  keys Enter Enter Enter Enter Enter
  wait_for 'exit status 0'
  expect 'params: "cs"' "Enter walks to OK and accepts"
}


for plugin in framing rawline; do
  if [ $plugin = framing ]; then target="blk: frames" answer=blk; else target="] cd" answer=cd; fi
  echo "== $plugin: a click, then a resize, keeps the choice"
  start $plugin "" "options" && {
    click "$target"
    tmux resize-window -t "$session" -x 90 -y 27
    sleep 0.5
    expect "options" "redrawn after the resize"
    keys End
    keys Enter
    wait_for 'exit status'
    expect 'result: 0' "accepted after the resize"
    expect "params: \"$answer\"" "the clicked choice kept"
    expect 'exit status 0' "exit status 0"
  }
done

echo "== a locale that cannot show the mark or accents (LANG=C): visible stand-ins"
home=$(mktemp -d)
trap 'tmux kill-session -t "$session" 2>/dev/null; rm -rf "$home"' EXIT
mkdir -p "$home/DLLS/XFER"
printf 'screenkit 1\ndialog popup\n  title "ASTM 1381"\n  size 9 42\n  class sedwin_Class\n  border bd_prompt\n  field 3 my_gmenu_funcs at 2 4 width 1 prompt "sans blk"\n  field 4 my_gmenu_funcs at 3 4 width 1 prompt "blk"\n  label 5 2 "Espace: changer, Entr\x82e: valider"\n  field 0 my_gmenu_funcs at 7 4 width 2 text "OK"\nend\n' \
  >"$home/DLLS/XFER/Framing_.L01"
launch "LC_ALL=C $xferhost framing --home '$home/' --params blk" "ASTM 1381" && {
  expect "[*] blk" "the mark drawn as *"
  expect "[ ] sans blk" "the unmarked field stays blank"
  expect "Entree: valider" "an accented letter drawn without its accent"
  keys Escape
}
launch "LC_ALL=C.UTF-8 $xferhost framing --home '$home/' --params blk" "ASTM 1381" && {
  expect "[√] blk" "in a UTF-8 locale the mark itself"
  expect "Entrée: valider" "and the accented letter itself"
  keys Escape
}

for setting in "env -u TERM" "env TERM=no-such-terminal" "env TERM=dumb"; do
  echo "== $setting: an error, not a cancel"
  launch "$setting $xferhost framing" "exit status" && {
    expect "cannot show the dialog" "says why"
    expect "exit status 2" "exit status 2"
    if pane | grep -q "result:"; then echo "FAIL: $setting printed a result"; failures=$((failures + 1)); fi
  }
done

echo "== standard output a pipe or a file: the dialog still runs on the terminal"
launch "$xferhost framing | cat" "options" && {
  keys Space
  keys End
  keys Enter
  wait_for 'exit status'
  expect 'params: "blk"' "results through the pipe"
}
out=$home/results.txt
launch "$xferhost rawline --params cb > '$out'" "options" && {
  keys Enter
  wait_for 'exit status 0'
  if grep -qx 'params: "cb"' "$out"; then echo "ok: results in the file"; else
    echo "FAIL: the file holds: $(cat "$out")"; failures=$((failures + 1)); fi
}

echo "== a terminal smaller than the dialog: says so, goes on once enlarged"
launch "$xferhost framing" "too small" 40 10 && {
  expect "It needs 15 rows and 56 columns" "says how large it must be"
  keys Space
  tmux resize-window -t "$session" -x 100 -y 30
  sleep 0.5
  expect "[√] plain frames" "the dialog once enlarged, the key typed meanwhile ignored"
  keys End
  keys Enter
  wait_for 'exit status'
  expect 'params: ""' "accepted"
}
launch "$xferhost framing --params blk" "too small" 40 10 && {
  keys Escape
  wait_for 'exit status'
  expect 'result: 1' "Escape cancels while too small"
}

echo "== Ctrl-C: a cancel, with the usual output, even through a pipe"
launch "$xferhost framing --params blk | cat" "options" && {
  keys Space
  keys C-c
  wait_for 'exit status'
  expect 'result: 1' "cancelled"
  expect 'params: "blk"' "parameter string unchanged"
  expect 'exit status 0' "exit status 0"
}

finish "terminal test"
