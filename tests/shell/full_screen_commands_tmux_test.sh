#!/bin/bash
# The real binary on a terminal (tmux, 80x25): full-screen programs run from
# the shell menu work on the terminal the program emulates for them. vi
# edits and writes a file, its cursor keys arriving as it asks for them; less
# pages with the arrow keys and, once it quits, the command's later output
# lands on the screen under it; top draws itself, and Ctrl+Z, which would
# stop it with no shell to continue it, leaves it running and answering keys.
# Each part is left out where its program is not installed.
set -u
source "$(dirname "$0")/../support/tmux.sh"

printf 'ALPHA\r\n' > PassMast.arc
tmux_program "env -u COMSPEC '$CORVAMEL'"
past_picture
keys 6 Enter
wait_for 'Dos Shell Menu'

# run COMMAND: option 2 with COMMAND, typed and entered.
run() {
    keys 2 Enter
    wait_for 'Enter Dos Command >'
    keys -l "$1"
    keys Enter
}
back_to_menu() {
    wait_for 'Press Any Key to Return'
    keys q
    wait_for 'Option (1-3):?'
}

if command -v vi > /dev/null; then
    run "vi '$work/edited.txt'"
    wait_for -E '^~ *$'
    keys i
    keys -l 'line one'
    keys Enter
    keys -l 'line two'
    keys Escape
    sleep 0.2
    # Up to the first line, then to its end: append there.
    keys Up End
    keys -l 'a!'
    keys Escape
    sleep 0.2
    keys -l ':wq'
    keys Enter
    back_to_menu
    [ "$(cat "$work/edited.txt" 2> /dev/null)" = "line one!
line two" ] || fail "vi did not write what was typed: $(cat "$work/edited.txt" 2> /dev/null)"
else
    echo "vi not installed: left out"
fi

if command -v less > /dev/null; then
    seq 1 200 > "$work/numbers.txt"
    run "less '$work/numbers.txt'; echo after-less"
    wait_for -E '^1$'
    keys Down Down Down
    # Line 4 is on the first page too: the scroll shows in line 1 going.
    for _ in $(seq 200); do
        pane | grep -qx '1' || break
        sleep 0.05
    done
    pane | grep -qx '1' && fail "less did not scroll with the arrow keys"
    wait_for -E '^4$'
    keys q
    wait_for 'after-less'
    # The screen under less is back, and the output goes on from there.
    pane | grep -q "Enter Dos Command > ? less" || fail "the screen under less is gone"
    back_to_menu
else
    echo "less not installed: left out"
fi

if command -v top > /dev/null; then
    run 'top -d 0.2'
    wait_for 'PID'
    keys C-z
    sleep 0.5
    # Still running: it answers a key (q ends it).
    keys q
    wait_for 'Press Any Key to Return'
    back_to_menu
else
    echo "top not installed: left out"
fi

keys 3 Enter
exit_from_main_menu
echo "ok"
