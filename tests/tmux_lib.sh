# What the tmux-driven tests share: a program runs in a tmux pane, keys go in
# with send-keys, and the pane is read back with capture-pane. Sourced; the
# caller sets xferhost (the command that starts the host program).
failures=0
session=xfer-tmux-$$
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

# start PLUGIN PARAMS WAIT_TEXT: xferhost in a fresh 100x30 pane, then waits
# for WAIT_TEXT; the pane says "exit status N" when it is done.
start() { launch "$xferhost $1 --params '$2'" "$3"; }

# launch COMMAND WAIT_TEXT [COLUMNS ROWS]: any command line in a fresh pane.
launch() {
  tmux kill-session -t "$session" 2>/dev/null
  tmux new-session -d -s "$session" -x "${3:-100}" -y "${4:-30}" "$1; echo \"exit status \$?\"; sleep 60"
  wait_for "$2"
}

keys() { tmux send-keys -t "$session" "$@"; sleep 0.3; }

# click TEXT: a button-1 press and release, as an xterm sends them (X10
# encoding), on the first character of TEXT where the pane shows it.
click() {
  local at row column
  at=$(pane | awk -v text="$1" '{ i = index($0, text); if (i) { print NR - 1, i - 1; exit } }')
  [ -n "$at" ] || { echo "FAIL: no '$1' to click on"; failures=$((failures + 1)); return 1; }
  read -r row column <<<"$at"
  local at_cell
  at_cell=$(printf '\\x%02x\\x%02x' $((33 + column)) $((33 + row)))
  tmux send-keys -t "$session" -l "$(printf "\e[M ${at_cell}\e[M#${at_cell}")"
  sleep 0.3
}

# finish: the verdict, as the exit status.
finish() {
  if [ "$failures" -ne 0 ]; then echo "$failures failure(s)"; exit 1; fi
  echo "$1 passed"
}
