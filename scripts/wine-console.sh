#!/bin/bash
# Runs a Windows console program (the host program) under Wine in this
# terminal, so that the dialog keeps what the operator sees and types:
#  - the terminal's stop keys (Ctrl-Z, Ctrl-Y) are switched off for the
#    run, so that they reach Wine's console as keys, as in a Windows
#    console, and do nothing there. Wine leaves them on: Ctrl-Z would stop
#    Wine, whose console does not set the terminal up again after fg, and
#    the keys typed then, unseen, would be applied at once on Enter. (Ctrl-C
#    stays the terminal's: Wine's console makes it the program's Ctrl-C.)
#  - the terminal's settings are put back however the run ends;
#  - Wine's console draws on standard output or standard error, whichever
#    is the terminal: with neither (2>/dev/null | cat), standard error goes
#    to the terminal, so that the dialog shows.
#   scripts/wine-console.sh PROGRAM.exe [ARGS...]    (WINE: the wine to use)
set -u
export WINEDEBUG=${WINEDEBUG:--all}
wine=${WINE:-wine}
if saved=$(stty -g </dev/tty 2>/dev/null); then
  trap 'stty "$saved" </dev/tty 2>/dev/null' EXIT
  trap 'exit 129' HUP
  trap 'exit 143' TERM
  stty susp undef </dev/tty
  stty dsusp undef </dev/tty 2>/dev/null  # where the terminal has it
  if [ ! -t 1 ] && [ ! -t 2 ]; then exec 2>/dev/tty; fi
fi
"$wine" "$@"
