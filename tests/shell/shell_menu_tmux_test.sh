#!/bin/bash
# The real binary on a terminal (tmux, 80x25): option 1 of the shell menu
# starts an interactive shell on the terminal, in cooked mode; `exit`
# brings the shell menu back, redrawn, with the terminal in raw mode again
# (a single key is taken without Enter). A command's output stays on the
# screen and in the program's picture (a repaint shows it), a key typed
# while a command runs stays for the program, and at the end the terminal
# is as it was before the program started.
set -u
source "$(dirname "$0")/../support/tmux.sh"

printf 'ALPHA\r\n' > PassMast.arc
cat > run.sh <<SCRIPT
stty -g > '$work/stty.before'
env -u COMSPEC SHELL=/bin/sh PS1='corvamel-test\$ ' '$CORVAMEL'
echo \$? > '$work/rc'
stty -g > '$work/stty.after'
sleep 30
SCRIPT
tmux_start S "sh '$work/run.sh'"

past_picture
keys 6 Enter
wait_for 'Dos Shell Menu'
keys 1 Enter
wait_for 'corvamel-test$'
# The shell starts where the program left the cursor, under the menu.
row 12 | grep -qx ' *Option (1-3):? 1' || fail "the menu is not under the shell"
row 13 | grep -q '^corvamel-test\$' || fail "the shell prompt is not on row 13"
# Cooked mode: the shell echoes and edits the line itself.
keys -l 'echo in-the-shell-$((6*7))X'
keys BSpace Enter
wait_for 'in-the-shell-42'
pane | grep -q 'in-the-shell-42X' && fail "backspace did not edit the line"
keys -l 'exit'
keys Enter
# The menu is drawn again from scratch over what the shell left.
wait_gone 'corvamel-test$'
wait_for 'Option (1-3):?'
pane | grep -q 'in-the-shell' && fail "the menu was not drawn from scratch"

# Raw mode again: one key answers "Press Any Key to Return", without Enter.
keys 2 Enter
wait_for 'Enter Dos Command >'
keys -l 'echo from-a-command'
keys Enter
wait_for 'Press Any Key to Return'
# The output stays under the program's later writes and scrolled with the
# text area when the line end of row 24 scrolled it, as the prompt did.
row 13 | grep -qx ' *Enter Dos Command > ? echo from-a-command' || fail "prompt not on row 13"
row 14 | grep -qx 'from-a-command' || fail "the command's output is not on row 14"
row 23 | grep -qx ' \{25\}Press Any Key to Return' || fail "Press Any Key not on row 23"
# The output is kept in the program's screen too: a window made too small
# (the notice wipes the terminal) and then large again shows it once more.
t resize-window -t S -x 60 -y 20
wait_for 'Please make the window at least 80 x 24'
t resize-window -t S -x 80 -y 25
wait_for 'Press Any Key to Return'
row 14 | grep -qx 'from-a-command' || fail "the command's output was lost in the repaint"
row 13 | grep -qx ' *Enter Dos Command > ? echo from-a-command' || fail "prompt not on row 13 after the repaint"
keys q
wait_gone 'Press Any Key to Return'
wait_for 'Option (1-3):?'
[ "$(row 12)" = '                        Option (1-3):?' ] || fail "the key was echoed"

# A key typed while a command runs and does not read it is the program's:
# it answers "Press Any Key to Return".
keys 2 Enter
wait_for 'Enter Dos Command >'
keys -l 'sleep 1; echo slept'
keys Enter q
wait_for 'slept'
# The menu drawn from scratch: the key was taken.
wait_gone 'Enter Dos Command >'
wait_for 'Option (1-3):?'

# A command that leaves the alternate screen (as less and vi do on their
# way out) does not leave the program drawing over the user's own screen,
# and the key line row, which such output may scroll, is drawn again.
keys 2 Enter
wait_for 'Enter Dos Command >'
keys -l "printf '\\033[?1049l'"
keys Enter
wait_for 'Press Any Key to Return'
[ "$(t display -p -t S '#{alternate_on}')" = 1 ] || fail "the alternate screen was left"
keys q
wait_for 'Option (1-3):?'
keys C-t
wait_for '2Backup'
keys 2 Enter
wait_for 'Enter Dos Command >'
keys -l 'seq 30'
keys Enter
wait_for 'Press Any Key to Return'
row 25 | grep -q '^1       2Backup' || fail "the key line row was not drawn again"
keys q
wait_for 'Option (1-3):?'
keys C-t

keys 3 Enter
exit_from_main_menu stty.after
cmp -s stty.before stty.after || fail "the terminal settings were not given back"
echo "ok"
