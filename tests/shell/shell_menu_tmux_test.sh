#!/bin/bash
# The real binary on a terminal (tmux, 80x25): option 1 of the shell menu
# starts an interactive shell on the real terminal, in cooked mode; `exit`
# brings the shell menu back, redrawn, with the terminal in raw mode again
# (a single key is taken without Enter). At the end the terminal is as it
# was before the program started.
set -u
[ -x "${CORVAMEL:-}" ] || { echo "CORVAMEL not set"; exit 77; }
command -v tmux >/dev/null || { echo "tmux not installed"; exit 77; }
grep -q hand_over_terminal "${SOURCE_DIR:-.}/src/console/terminal_backend.hpp" 2>/dev/null ||
    { echo "the terminal back end does not hand the terminal over yet"; exit 77; }

work=$(mktemp -d)
server="corvamel-shell-$$"
trap 'tmux -L "$server" kill-server 2>/dev/null; rm -rf "$work"' EXIT
cd "$work" || exit 1

fail() {
    echo "FAIL: $*"
    echo "--- pane:"
    tmux -L "$server" capture-pane -p -t S 2>/dev/null
    exit 1
}
pane() { tmux -L "$server" capture-pane -p -t S; }
wait_for() {
    for _ in $(seq 100); do
        pane | grep -qF -- "$1" && return 0
        sleep 0.1
    done
    fail "waited in vain for: $1"
}
wait_gone() {
    for _ in $(seq 100); do
        pane | grep -qF -- "$1" || return 0
        sleep 0.1
    done
    fail "still shown: $1"
}
keys() { tmux -L "$server" send-keys -t S "$@"; }

printf 'ALPHA\r\n' > PassMast.arc
cat > run.sh <<SCRIPT
stty -g > '$work/stty.before'
env -u COMSPEC SHELL=/bin/sh PS1='corvamel-test\$ ' '$CORVAMEL'
echo \$? > '$work/rc'
stty -g > '$work/stty.after'
sleep 30
SCRIPT
tmux -L "$server" -f /dev/null new-session -d -x 80 -y 25 -s S "sh '$work/run.sh'"

wait_for '____'          # the start-up picture
keys ' '
wait_for 'Option (1-7)'
keys 6 Enter
wait_for 'Dos Shell Menu'
keys 1 Enter
wait_for 'corvamel-test$'
# The shell starts where the program left the cursor, under the menu.
pane | sed -n 12p | grep -qx ' *Option (1-3):? 1' || fail "the menu is not under the shell"
pane | sed -n 13p | grep -q '^corvamel-test\$' || fail "the shell prompt is not on row 13"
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
pane | sed -n 13p | grep -qx ' *Enter Dos Command > ? echo from-a-command' || fail "prompt not on row 13"
pane | sed -n 14p | grep -qx 'from-a-command' || fail "the command's output is not on row 14"
pane | sed -n 23p | grep -qx ' \{25\}Press Any Key to Return' || fail "Press Any Key not on row 23"
keys q
wait_gone 'Press Any Key to Return'
wait_for 'Option (1-3):?'
[ "$(pane | sed -n 12p)" = '                        Option (1-3):?' ] || fail "the key was echoed"

# A command that leaves the alternate screen (as less and vi do on their
# way out) does not leave the program drawing over the user's own screen,
# and the key line row, which such output may scroll, is drawn again.
keys 2 Enter
wait_for 'Enter Dos Command >'
keys -l "printf '\\033[?1049l'"
keys Enter
wait_for 'Press Any Key to Return'
[ "$(tmux -L "$server" display -p -t S '#{alternate_on}')" = 1 ] || fail "the alternate screen was left"
keys q
wait_for 'Option (1-3):?'
keys C-t
wait_for '2Backup'
keys 2 Enter
wait_for 'Enter Dos Command >'
keys -l 'seq 30'
keys Enter
wait_for 'Press Any Key to Return'
pane | sed -n 25p | grep -q '^1       2Backup' || fail "the key line row was not drawn again"
keys q
wait_for 'Option (1-3):?'
keys C-t

keys 3 Enter
wait_for 'Option (1-7)'
keys 7 Enter
wait_for 'Are You Sure'
keys y
for _ in $(seq 100); do [ -s rc ] && [ -s stty.after ] && break; sleep 0.1; done
[ "$(cat rc 2>/dev/null)" = 0 ] || fail "exit code $(cat rc 2>/dev/null)"
cmp -s stty.before stty.after || fail "the terminal settings were not given back"
echo "ok"
