#!/bin/bash
# The real binary on a terminal (tmux, 80x25): a search with four matches
# shows two rows of three columns, the two slots past the last match blank
# on the terminal; the selection typed at the end of the list lands in
# "Selected.dat" and its message moves the screen up a row.
set -u
[ -x "${CORVAMEL:-}" ] || { echo "CORVAMEL not set"; exit 77; }
command -v tmux >/dev/null || { echo "tmux not installed"; exit 77; }

work=$(mktemp -d)
server="corvamel-search-$$"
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

printf 'W0001\r\nW0002\r\nLONGER1\r\nW0003\r\nW0004\r\n' > PassMast.arc
cat > run.sh <<SCRIPT
'$CORVAMEL'
echo \$? > '$work/rc'
sleep 30
SCRIPT
tmux -L "$server" -f /dev/null new-session -d -x 80 -y 25 -s S "sh '$work/run.sh'"

wait_for '____'
keys ' '
wait_for 'Option (1-7)'
keys 1 Enter
wait_for 'Length of Password:'
keys 5 Enter
wait_for 'Starting Character'
keys Enter
wait_for 'Is All Correct (Y/N)'
keys y
wait_for 'Password(s) Match Your Criteria'
pane | sed -n 12p | grep -qx ' *4  Password(s) Match Your Criteria' || fail "results line"
keys l
wait_for 'Or Hit Enter for Main Menu'
[ "$(pane | sed -n 4p)" = "             W0001               W0002             W0003" ] || fail "first row"
# Slots 4 and 5 were never assigned: blank cells, nothing behind W0004.
[ "$(pane | sed -n 6p)" = "             W0004" ] || fail "second row"
pane | sed -n 1p | grep -q '\*\* Search Results \*\*  *Page # 1$' || fail "page head"

keys -l 'w0004'
keys Enter
wait_for 'w0004 Has Been Selected'
[ "$(pane | sed -n 23p)" = "                   w0004 Has Been Selected" ] || fail "the message is not on row 23"
[ "$(pane | sed -n 5p)" = "             W0004" ] || fail "the screen did not move up"
wait_for 'Option (1-7)'
keys 7 Enter
wait_for 'Are You Sure'
keys y
for _ in $(seq 50); do [ -s rc ] && break; sleep 0.1; done
[ "$(cat rc 2>/dev/null)" = 0 ] || fail "exit code $(cat rc 2>/dev/null)"
printf '"w0004"\r\n' > expected.dat
cmp expected.dat Selected.dat || fail "Selected.dat differs"
echo "ok"
