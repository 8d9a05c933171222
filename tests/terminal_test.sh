#!/bin/bash
# The interactive dialog in a real terminal: xferhost runs in a tmux pane,
# keys go in with send-keys, and the pane is read back with capture-pane.
#   terminal_test.sh XFERHOST DIALOG_HOST
# DIALOG_HOST (tests/dialog_host.cpp) is a host of the tests' own that runs
# several dialogs in one process.
set -u
xferhost="'$1'"
dialog_host="'$2'"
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
  if [ $plugin = framing ]; then target="blk: frames" marked="[√] blk" answer=blk
  else target="] cd" marked="[√] cd" answer=cd; fi
  echo "== $plugin: a click, then a resize, keeps the choice"
  start $plugin "" "options" && {
    click "$target"
    expect "$marked" "the click marks it"
    tmux resize-window -t "$session" -x 90 -y 27
    for _ in $(seq 50); do pane | grep -q '^ \{17,20\}+-' && break; sleep 0.1; done
    centred 90 27 "redrawn, centred, after the resize"
    keys End
    keys Enter
    wait_for 'exit status'
    expect 'result: 0' "accepted after the resize"
    expect "params: \"$answer\"" "the clicked choice kept"
    expect 'exit status 0' "exit status 0"
  }
done

echo "== quick resizes, then keys at once: none lost"
start framing "" "options" && {
  for size in "90 27" "100 30" "95 28" "80 24" "100 30"; do
    read -r x y <<<"$size"
    tmux resize-window -t "$session" -x "$x" -y "$y"
  done
  tmux send-keys -t "$session" Down Space End Enter
  wait_for 'exit status'
  expect 'params: "blk"' "every key after the resizes taken"
}

echo "== keys between quick resizes: none lost"
start framing "" "options" && {
  tmux send-keys -t "$session" Down \; resize-window -t "$session" -x 90 -y 27 \; \
    send-keys -t "$session" Space \; resize-window -t "$session" -x 100 -y 30 \; \
    send-keys -t "$session" End \; resize-window -t "$session" -x 95 -y 28 \; send-keys -t "$session" Enter
  wait_for 'exit status'
  expect 'params: "blk"' "every key between the resizes taken"
}

echo "== a locale that cannot show the mark or accents (LANG=C): visible stand-ins"
home=$(mktemp -d)
cleanup_also=$home
mkdir -p "$home/DLLS/XFER"
printf 'screenkit 1\ndialog popup\n  title "ASTM 1381"\n  size 9 42\n  class sedwin_Class\n  border bd_prompt\n  field 3 my_gmenu_funcs at 2 4 width 1 prompt "sans blk"\n  field 4 my_gmenu_funcs at 3 4 width 1 prompt "blk"\n  label 5 2 "Espace: changer, Entr\x82e: valider"\n  label 6 2 "Esc schlie\xe1t, l\x84sst es"\n  field 0 my_gmenu_funcs at 7 4 width 2 text "OK"\nend\n' \
  >"$home/DLLS/XFER/Framing_.L01"
launch "LC_ALL=C $xferhost framing --home '$home/' --params blk" "ASTM 1381" && {
  expect "[*] blk" "the mark drawn as *"
  expect "[ ] sans blk" "the unmarked field stays blank"
  expect "Entree: valider" "an accented letter drawn without its accent"
  expect "Esc schliesst, lasst es" "sharp s as ss"
  if [ "$(pane | grep -F "schliesst" | sed 's/ *$//' | wc -c)" = "$(pane | grep -F "sans blk" | sed 's/ *$//' | wc -c)" ]
  then echo "ok: the frame where it was"; else fail "the frame moved:"; pane; fi
  keys Escape
}
launch "LC_ALL=C.UTF-8 $xferhost framing --home '$home/' --params blk" "ASTM 1381" && {
  expect "[√] blk" "in a UTF-8 locale the mark itself"
  expect "Entrée: valider" "and the accented letter itself"
  expect "Esc schließt, lässt es" "and sharp s itself"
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

for size in "40 10" "100 10" "40 30"; do
  read -r x y <<<"$size"
  echo "== a ${x}x${y} terminal, smaller than the dialog: says so, goes on once enlarged"
  launch "$xferhost framing" "too small" "$x" "$y" && {
    expect_joined "It needs 15 rows and 56 columns; it has $y rows and $x columns." "says how large it must be"
    expect_joined "press Escape to cancel" "and the way out"
    # Typed while the dialog cannot be seen, queued behind the resize.
    tmux send-keys -t "$session" Space
    tmux resize-window -t "$session" -x 100 -y 30
    expect "[√] plain frames" "the dialog once enlarged"
    keys End
    keys Enter
    wait_for 'exit status'
    expect 'params: ""' "accepted, the key typed while too small ignored"
    expect_terminal_back "too small"
  }
done
launch "$xferhost framing --params blk" "too small" 40 10 && {
  keys Escape
  wait_for 'exit status'
  expect 'result: 1' "Escape cancels while too small"
}
echo "== too small, stopped, a key typed and the window enlarged meanwhile: the key ignored"
launch "$xferhost framing" "too small" 40 10 && {
  kill -STOP "$(program_pid xferhost)"
  for _ in $(seq 100); do [ -e "$state/stopped" ] && break; sleep 0.1; done
  tmux send-keys -t "$session" Space
  tmux resize-window -t "$session" -x 100 -y 30
  resume_job
  expect "[√] plain frames" "the dialog, in the size it has now"
  keys End
  keys Enter
  wait_for 'exit status'
  expect 'params: ""' "accepted, the key typed while too small ignored"
}
launch "$xferhost framing" "Escape" 20 5 && {
  expect "Escape" "in a 20x5 window the way out still shows"
  keys Escape
  wait_for 'exit status'
  expect 'result: 1' "and works"
}

ctrl_c_cancels "| cat" End Enter

echo "== an interrupt from outside: a cancel, at once"
launch "$xferhost framing --params blk" "options" && {
  keys Space
  kill -INT "$(program_pid xferhost)"
  wait_for 'exit status'
  expect 'result: 1' "cancelled"
  expect 'exit status 0' "exit status 0"
  expect_terminal_back "SIGINT"
}

for signal in TERM HUP; do
  echo "== SIG$signal: a cancel with the usual output, the terminal put back"
  launch "$xferhost framing --params blk | cat" "options" && {
    keys Space
    kill -$signal "$(program_pid xferhost)"
    wait_for 'exit status'
    expect 'result: 1' "cancelled"
    expect 'params: "blk"' "parameter string unchanged"
    expect 'exit status 0' "exit status 0"
    expect_terminal_back "SIG$signal"
  }
done

# SIGILL for a crash: a sanitizer build keeps SIGSEGV, SIGBUS and SIGFPE for
# its own reports. SIGPWR, SIGIO, SIGSTKFLT and the real-time signals also
# end a program by default, though few programs name them.
for signal in QUIT ILL ABRT USR1 PWR IO STKFLT RTMIN+3 RTMAX; do
  echo "== SIG$signal: the terminal put back, then the signal ends the program as it would have"
  launch "$xferhost framing --params blk" "options" && {
    kill -$signal "$(program_pid xferhost)"
    wait_for 'exit status'
    expect "exit status $((128 + $(kill -l $signal)))" "ended by SIG$signal"
    expect_not 'result:' "no result"
    expect_terminal_back "SIG$signal"
  }
done

# comes_back_working NOTE: once the job is in the foreground again, the
# dialog is drawn and its keys work from the first, an arrow included.
comes_back_working() {
  resume_job
  expect "[√] plain frames" "$1: redrawn"
  keypad_mode 1 "$1: the keypad mode set again"
  keys Down
  keys Space
  expect "[√] blk" "$1: the first arrow after it moves"
  keys End Enter
  wait_for 'exit status'
  expect 'params: "blk"' "$1: accepted"
}

echo "== stopped from outside and continued, twice: the terminal back meanwhile, every mode set again"
launch "$xferhost framing" "options" && {
  kill -TSTP "$(program_pid xferhost)"
  expect_stopped_with_terminal_back "SIGTSTP"
  resume_job
  expect "[√] plain frames" "SIGTSTP: redrawn"
  # The run's own handler is there again for the second stop.
  for _ in $(seq 50); do [ ! -e "$state/stopped" ] && break; sleep 0.1; done
  kill -TSTP "$(program_pid xferhost)"
  expect_stopped_with_terminal_back "a second SIGTSTP"
  comes_back_working "a second SIGTSTP"
  expect_terminal_back "SIGTSTP"
}

echo "== Ctrl-Z stops the dialog as it does any full-screen program; it comes back working"
launch "$xferhost framing | cat" "options" && {
  keys C-z
  expect_stopped_with_terminal_back "Ctrl-Z"
  comes_back_working "Ctrl-Z"
  expect_terminal_back "Ctrl-Z"
}

# Also where the caller ignores SIGCONT: the process is continued all the same.
for continues in "at its default" "ignored"; do
  echo "== stopped with SIGSTOP and continued, SIGCONT $continues: set up again"
  if [ "$continues" = ignored ]; then command="bash -c \"trap '' CONT; exec $xferhost framing\""
  else command="$xferhost framing"; fi
  launch "$command" "options" && {
    kill -STOP "$(program_pid xferhost)"
    for _ in $(seq 100); do [ -e "$state/stopped" ] && break; sleep 0.1; done
    # No terminal check after it: the shell's fg saved the settings the
    # stopped job had left and puts them back once it ends.
    comes_back_working "SIGSTOP, SIGCONT $continues"
  }
done

echo "== TERM=vt100, without colours: what has a background in reverse video"
launch "TERM=vt100 $xferhost framing" "options" && {
  if tmux capture-pane -e -p -t "$session" | grep -qE $'\e\\[([0-9]+;)*7(;[0-9]+)*m'; then
    echo "ok: TERM=vt100: reverse video"
  else fail "TERM=vt100: no reverse video in: $(tmux capture-pane -e -p -t "$session" | head -c 400 | cat -v)"; fi
  keys Escape
}

for term in xterm screen tmux linux xterm-256color; do
  echo "== TERM=$term: the host's colours"
  launch "TERM=$term $xferhost framing" "options" && {
    # 0x1F, the window: bright white on blue; 0x70, the fields: black on grey.
    colours=$(tmux capture-pane -e -p -t "$session")
    if grep -q $'\e\[[0-9;]*44m' <<<"$colours" || grep -q $'\e\[[0-9;]*;44[;m]' <<<"$colours"; then
      echo "ok: TERM=$term: a blue background"
    else fail "TERM=$term: no blue background in: $(head -c 400 <<<"$colours" | cat -v)"; fi
    if grep -q $'\e\[[0-9;]*47m' <<<"$colours"; then echo "ok: TERM=$term: a grey background"
    else fail "TERM=$term: no grey background"; fi
    keys Escape
  }
done

# A host that runs several dialogs in one process: each one follows the
# window's resizes, stops and continues, and after each the host's signals
# and locale are its own again. The host keeps the "C" locale while the
# environment names a UTF-8 one, which the toolkit takes for the run.
echo "== a host that runs three dialogs, its signals at their defaults"
said=$home/host.txt
# expect_said LINE NOTE: the host said LINE (in the file its output goes to).
expect_said() {
  if grep -qxF -- "$1" "$said"; then echo "ok: $2"; else fail "$2: no '$1' in: $(cat "$said")"; fi
}
launch "LC_ALL=C.UTF-8 $dialog_host 3 > '$said'" "options" && {
  expect "[√] plain frames" "the first dialog"
  keys Escape
  expect "[√] blk" "the second dialog, in the same process"
  tmux resize-window -t "$session" -x 80 -y 24
  for _ in $(seq 50); do pane | grep -q '^ \{12\}+-' && break; sleep 0.1; done
  centred 80 24 "the second dialog follows a resize to 80x24"
  tmux resize-window -t "$session" -x 40 -y 10
  expect_joined "it has 10 rows and 40 columns" "and says it is too small at 40x10"
  tmux resize-window -t "$session" -x 100 -y 30
  expect "[√] blk" "and shows again at 100x30"
  centred 100 30 "centred at 100x30"
  keys Space End Enter
  expect "[√] plain frames" "the third dialog"
  kill -TSTP "$(program_pid dialog_host)"
  expect_stopped_with_terminal_back "the third dialog, stopped"
  resume_job
  expect "[√] plain frames" "the third dialog, redrawn after the stop"
  for _ in $(seq 50); do [ ! -e "$state/stopped" ] && break; sleep 0.1; done
  keys C-z
  expect_stopped_with_terminal_back "the third dialog, Ctrl-Z after the stop"
  resume_job
  expect "[√] plain frames" "the third dialog, redrawn after Ctrl-Z"
  keypad_mode 1 "the third dialog: the keypad mode set again"
  keys Down Space End Enter
  wait_for "exit status"
  expect "exit status 0" "exit status 0"
  expect_said 'run 1: result 1 params ""; signals as before; locale as before' "the first run left the host's signals and locale"
  expect_said 'run 2: result 0 params ""; signals as before; locale as before' "and the second"
  expect_said 'run 3: result 0 params "blk"; signals as before; locale as before' "and the third"
  expect_terminal_back "three dialogs"
}

echo "== a host with its own handler for every signal: resizes followed from the first dialog on"
launch "LC_ALL=C.UTF-8 $dialog_host --own-handlers 2 > '$said'" "options" && {
  expect "[√] plain frames" "the first dialog"
  tmux resize-window -t "$session" -x 80 -y 24
  for _ in $(seq 50); do pane | grep -q '^ \{12\}+-' && break; sleep 0.1; done
  centred 80 24 "the first dialog follows a resize to 80x24"
  # The caller handles SIGTSTP itself: Ctrl-Z does nothing.
  keys C-z
  keys Escape
  expect "[√] blk" "the second dialog"
  tmux resize-window -t "$session" -x 100 -y 30
  for _ in $(seq 50); do pane | grep -q '^ \{22\}+-' && break; sleep 0.1; done
  centred 100 30 "the second dialog follows a resize to 100x30"
  keys End Enter
  wait_for "exit status"
  expect "exit status 0" "exit status 0"
  expect_said 'run 1: result 1 params ""; signals as before; locale as before; the caller heard the resizes' \
    "the first run gave every handler back, and the caller's own heard the resize"
  expect_said 'run 2: result 0 params "blk"; signals as before; locale as before; the caller heard the resizes' "and the second"
}

finish "terminal test"
