#!/bin/bash
# The print menu on a real terminal: the binary in a tmux pane of 80x25,
# driven by keys, its rows read back from the pane, the sheet it printed
# compared byte for byte.
set -u
[ -x "${CORVAMEL:-}" ] || { echo "CORVAMEL not set"; exit 77; }
command -v tmux > /dev/null || { echo "no tmux"; exit 77; }
data="$SOURCE_DIR/tests/data/reminders"

work=$(mktemp -d)
sock="$work/tmux.sock"
cleanup() {
    tmux -S "$sock" kill-server 2> /dev/null
    rm -rf "$work"
}
trap cleanup EXIT
cd "$work" || exit 1

fail() {
    echo "FAIL: $*"
    tmux -S "$sock" capture-pane -p -t corvamel 2> /dev/null
    exit 1
}

# Row N of the pane, trailing blanks removed.
pane_row() { tmux -S "$sock" capture-pane -p -t corvamel | sed -n "$1p" | sed 's/ *$//'; }
wait_for() {
    for _ in $(seq 1 100); do
        tmux -S "$sock" capture-pane -p -t corvamel 2> /dev/null | grep -qF -- "$1" && return 0
        sleep 0.1
    done
    fail "waited in vain for: $1"
}
keys() { tmux -S "$sock" send-keys -t corvamel "$@"; }

printf '"Tiger7"\r\n' > Selected.dat
tmux -S "$sock" new-session -d -s corvamel -x 80 -y 25 -c "$work" \
    "CORVAMEL_PRINTER='$work/printer.out' '$CORVAMEL'; echo \$? > '$work/rc'; sleep 30" || exit 77

wait_for "Option (1-7)"
keys 5 Enter
wait_for "(C)ontinue, (E)xit:"
[ "$(pane_row 1)" = "                     Print Password Reminder Sheet" ] || fail "introduction title"
keys c
wait_for "Option (1-4):"
[ "$(pane_row 9)" = "                    Print Reminder Sheet for (Tiger7) only." ] || fail "menu row 9"
[ -z "$(pane_row 25)" ] || fail "the key line is not hidden"
keys 2
wait_for "the correct password (Y/N)"
[ "$(pane_row 6)" = "                   Is (Tiger7) the correct password (Y/N)" ] || fail "confirmation"
keys y
wait_for "Add Selected Password"
keys y
wait_for "Associated Application: ?"
keys "Home Mail" Enter
wait_for "Is all Correct (Y/N)"
keys y
wait_for "(P)rint, (E)xit"
keys p
wait_for "Option (1-4):"
keys 4
wait_for "Option (1-7)"
keys 7 Enter
wait_for "Are You Sure (Y/N)"
keys y
for _ in $(seq 1 50); do [ -s rc ] && break; sleep 0.1; done
[ "$(cat rc 2> /dev/null)" = 0 ] || fail "exit code $(cat rc 2> /dev/null)"

cmp "$data/single_short.prn" printer.out || fail "printed bytes differ"
printf '"Tiger7","Home Mail"\r\n' | cmp - PerPass.dat || fail "personal file"
echo ok
