#!/bin/bash
# The real binary on a terminal (tmux, 80x25) started with its standard
# input and error output away from the terminal: a command of the shell
# menu still reads the keyboard and shows its error messages on the screen.
set -u
[ -x "${CORVAMEL:-}" ] || { echo "CORVAMEL not set"; exit 77; }
command -v tmux >/dev/null || { echo "tmux not installed"; exit 77; }

work=$(mktemp -d)
server="corvamel-streams-$$"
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
keys() { tmux -L "$server" send-keys -t S "$@"; }

printf 'ALPHA\r\n' > PassMast.arc
cat > run.sh <<SCRIPT
env -u COMSPEC '$CORVAMEL' < /dev/null 2> '$work/errors.log'
echo \$? > '$work/rc'
sleep 30
SCRIPT
tmux -L "$server" -f /dev/null new-session -d -x 80 -y 25 -s S "sh '$work/run.sh'"

wait_for '____'
keys ' '
wait_for 'Option (1-7)'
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
wait_for 'Option (1-7)'
keys 7 Enter
wait_for 'Are You Sure'
keys y
for _ in $(seq 100); do [ -s rc ] && break; sleep 0.1; done
[ "$(cat rc 2>/dev/null)" = 0 ] || fail "exit code $(cat rc 2>/dev/null)"
echo "ok"
