#!/bin/bash
# The real binary on a terminal (tmux, 80x25) started with its standard
# input and error output away from the terminal: a command of the shell
# menu still reads the keyboard and shows its error messages on the screen.
set -u
source "$(dirname "$0")/../support/tmux.sh"

printf 'ALPHA\r\n' > PassMast.arc
tmux_program "env -u COMSPEC '$CORVAMEL' < /dev/null 2> errors.log"
past_picture
keys 6 Enter
wait_for 'Dos Shell Menu'
keys 2 Enter
wait_for 'Enter Dos Command >'
keys -l 'ls no-such-file-corvamel; read -r line; echo "got:$line"'
keys Enter
wait_for "cannot access 'no-such-file-corvamel'"
keys -l 'typed in the child'
keys Enter
wait_for 'Press Any Key to Return'
pane | grep -qx 'got:typed in the child' || fail "the command did not read the keyboard"
grep -q 'no-such-file-corvamel' errors.log && fail "the command's message went to the error output"

keys q
wait_for 'Option (1-3):?'
keys 3 Enter
exit_from_main_menu
echo "ok"
