#!/bin/bash
# The interactive dialog in a real terminal: xferhost runs in a tmux pane,
# keys go in with send-keys, and the pane is read back with capture-pane.
#   terminal_test.sh XFERHOST
set -u
xferhost=$1
failures=0
session=xfer-terminal-$$
trap 'tmux kill-session -t "$session" 2>/dev/null' EXIT

pane() { tmux capture-pane -p -t "$session"; }

# Waits until the pane shows TEXT (a fixed string), for at most 10 seconds.
wait_for() {
  for _ in $(seq 100); do
    pane | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  echo "FAIL: the pane never showed '$1'; it shows:"; pane
  failures=$((failures + 1))
  return 1
}

# Expects the pane to show TEXT within 5 seconds (a loaded machine redraws late).
expect() {
  for _ in $(seq 50); do
    if pane | grep -qF -- "$1"; then echo "ok: $2"; return 0; fi
    sleep 0.1
  done
  echo "FAIL: $2: no '$1' in the pane:"; pane; failures=$((failures + 1))
}

# run PLUGIN PARAMS WAIT_TEXT then key groups; each group is sent, then
# the pane is given a moment to redraw.
start() {
  tmux kill-session -t "$session" 2>/dev/null
  tmux new-session -d -s "$session" -x 100 -y 30 \
    "'$xferhost' $1 --params '$2'; echo \"exit status \$?\"; sleep 60"
  wait_for "$3"
}

keys() { tmux send-keys -t "$session" "$@"; sleep 0.3; }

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

if [ "$failures" -ne 0 ]; then echo "$failures failure(s)"; exit 1; fi
echo "terminal test passed"
