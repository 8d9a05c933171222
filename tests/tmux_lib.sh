# What the tmux-driven tests share: a program runs in a tmux pane, keys go in
# with send-keys, and the pane is read back with capture-pane. Sourced; the
# caller sets xferhost (the command that starts the host program).
#
# The panes live on a tmux server of the script's own, kept up for the whole
# script by a session that only waits: a server whose last session ends
# exits, and the next start would race it.
failures=0
socket=xfer-tmux-$$
session=run
state=$(mktemp -d)
tmux() { command tmux -L "$socket" -f /dev/null "$@"; }
cleanup() {
  tmux kill-server 2>/dev/null
  rm -rf "$state"
  if [ -n "${cleanup_also:-}" ]; then rm -rf "$cleanup_also"; fi
}
trap cleanup EXIT
tmux new-session -d -s keep -x 80 -y 24 "sleep 100000"

pane() { tmux capture-pane -p -t "$session"; }
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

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

# Expects the pane's lines, joined by spaces, to show TEXT: a message wrapped
# to the pane's width.
expect_joined() {
  for _ in $(seq 50); do
    if pane | sed 's/ *$//' | tr '\n' ' ' | grep -qF -- "$1"; then echo "ok: $2"; return 0; fi
    sleep 0.1
  done
  echo "FAIL: $2: no '$1' in the pane:"; pane; failures=$((failures + 1))
}

# Expects the pane not to show TEXT, once what was sent has had its effect.
expect_not() {
  if pane | grep -qF -- "$1"; then echo "FAIL: $2: '$1' in the pane:"; pane; failures=$((failures + 1))
  else echo "ok: $2"; fi
}

# start PLUGIN PARAMS WAIT_TEXT: xferhost in a fresh 100x30 pane, then waits
# for WAIT_TEXT; the pane says "exit status N" when it is done.
start() { launch "$xferhost $1 --params '$2'" "$3"; }

# launch COMMAND WAIT_TEXT [COLUMNS ROWS]: any command line in a fresh pane,
# run as a job of a shell with job control (as from an interactive shell),
# the terminal's settings (stty -g) written before and after. A job that
# stops writes the settings it left, then waits for `resume_job` to bring it
# back to the foreground. (Each file appears whole, by a rename, so that
# nothing reads it half written.)
launch() {
  tmux kill-session -t "$session" 2>/dev/null
  rm -f "$state"/before "$state"/after "$state"/stopped "$state"/go
  printf '%s\n' "$1" >"$state/command"
  cat >"$state/runner" <<RUNNER
set -m
ulimit -c 0
stty -g >'$state/before'
. '$state/command'
s=\$?
# Each stop of the job, one after another: bash breaks out of any loop
# whose foreground job stops, so the next stop is followed by recursion.
follow_stops() {
  [ -n "\$(jobs -sp)" ] || return 0
  # The screen cleared and the cursor keys out of the keypad mode while the
  # job is stopped, as a shell's output and its line editor leave them:
  # only a job that sets itself up again on continue shows its picture
  # after fg, and has its arrows in the mode it asked for.
  printf '\033[H\033[2J\033[?1l\033>'
  stty -g >'$state/stopped.new' && mv '$state/stopped.new' '$state/stopped'
  while [ ! -e '$state/go' ]; do sleep 0.05; done
  rm -f '$state/go' '$state/stopped'
  fg >/dev/null
  s=\$?
  follow_stops
}
follow_stops
# Wine's console puts the terminal back as it ends, which can be a moment
# after wine itself has returned: the settings are read once it is gone.
terminal=\$(tty)
for _ in \$(seq 100); do pgrep -t "\${terminal#/dev/}" -f 'conhost[.]exe' >/dev/null || break; sleep 0.05; done
stty -g >'$state/after.new' && mv '$state/after.new' '$state/after'
echo "exit status \$s"
sleep 60
RUNNER
  tmux new-session -d -s "$session" -x "${3:-100}" -y "${4:-30}" "bash --norc --noprofile '$state/runner'"
  wait_for "$2"
}

keys() { tmux send-keys -t "$session" "$@"; sleep 0.3; }

# The pid of the program whose command line holds NAME on the pane's terminal.
program_pid() {
  local tty
  tty=$(tmux display-message -p -t "$session" '#{pane_tty}')
  pgrep -o -t "${tty#/dev/}" -f -- "$1"
}

# Waits until the job has stopped, then expects the terminal as it was before.
expect_stopped_with_terminal_back() {
  for _ in $(seq 100); do [ -e "$state/stopped" ] && break; sleep 0.1; done
  if [ ! -e "$state/stopped" ]; then fail "$1: the job did not stop"; return 1; fi
  if cmp -s "$state/before" "$state/stopped"; then echo "ok: $1: the terminal as before while stopped"
  else fail "$1: stopped with the terminal at $(cat "$state/stopped"), not $(cat "$state/before")"; fi
  # A job control shell puts its own settings back when a job stops, so
  # the modes only the program can undo say whether it did: the alternate
  # screen and the keypad mode.
  local modes
  modes=$(tmux display-message -p -t "$session" 'alternate screen #{alternate_on}, keypad mode #{keypad_cursor_flag}')
  if [ "$modes" = "alternate screen 0, keypad mode 0" ]; then echo "ok: $1: the program's screen modes off while stopped"
  else fail "$1: stopped with $modes"; fi
}

resume_job() { touch "$state/go"; }

# Expects the terminal's cursor keys in application mode (the keypad mode
# curses sets, which a terminal that needs it sends the arrows in) or not:
# keypad_mode 1|0 NOTE.
keypad_mode() {
  local mode
  for _ in $(seq 30); do
    mode=$(tmux display-message -p -t "$session" '#{keypad_cursor_flag}')
    [ "$mode" = "$1" ] && break
    sleep 0.1
  done
  if [ "$mode" = "$1" ]; then echo "ok: $2"; else fail "$2: the keypad mode is $mode, not $1"; fi
}

# After the run: the terminal's settings as they were before it.
expect_terminal_back() {
  for _ in $(seq 50); do [ -e "$state/after" ] && break; sleep 0.1; done
  if [ -e "$state/after" ] && cmp -s "$state/before" "$state/after"; then echo "ok: $1: the terminal as before"
  else fail "$1: the terminal left at $(cat "$state/after" 2>/dev/null), not $(cat "$state/before")"; fi
}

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

# centred WIDTH HEIGHT NOTE: the dialog's frame where a dialog drawn for a
# pane of that size has it, centred.
centred() {
  local row column rows columns
  read -r row column rows columns <<<"$(pane | awk '/^ *[+]-.*[+] *$/ {
      if (!top) { top = NR; left = index($0, "+") - 1; s = $0; sub(/ *$/, "", s); width = length(s) - left }
      bottom = NR }
    END { print top - 1, left, bottom - top + 1, width }')"
  if [ "$row" = $((($2 - rows) / 2)) ] && [ "$column" = $((($1 - columns) / 2)) ]; then echo "ok: $3"
  else fail "$3: the ${rows}x${columns} dialog at row $row, column $column in a ${1}x${2} pane:"; pane; fi
}

# ctrl_c_cancels THEN ACCEPT_KEYS...: Ctrl-C is a cancel with the usual
# output (THEN follows the command: "| cat", a pipe), and what is typed after
# it is not taken: the keys given would accept the change made before it.
# They follow Ctrl-C at once, or CTRL_C_SETTLE seconds later.
ctrl_c_cancels() {
  local then=$1
  shift
  echo "== Ctrl-C: a cancel, with the usual output ${then:+(through a pipe)}"
  launch "$xferhost framing --params blk $then" "options" && {
    keys Space
    expect "[√] plain frames" "the change made"
    if [ -n "${CTRL_C_SETTLE:-}" ]; then
      tmux send-keys -t "$session" C-c
      sleep "$CTRL_C_SETTLE"
      tmux send-keys -t "$session" "$@"
    else
      tmux send-keys -t "$session" C-c "$@"
    fi
    wait_for 'exit status'
    expect 'result: 1' "cancelled, the keys after Ctrl-C not taken"
    expect 'params: "blk"' "parameter string unchanged"
    expect 'exit status 0' "exit status 0"
    expect_terminal_back "Ctrl-C"
  }
}

# finish: the verdict, as the exit status.
finish() {
  if [ "$failures" -ne 0 ]; then echo "$failures failure(s)"; exit 1; fi
  echo "$1 passed"
}
