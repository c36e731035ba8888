#!/bin/bash
# The real binary on a terminal (tmux, 80x25): a search with four matches
# shows two rows of three columns, the two slots past the last match blank
# on the terminal; the selection typed at the end of the list lands in
# "Selected.dat" and its message moves the screen up a row.
set -u
source "$(dirname "$0")/../support/tmux.sh"

printf 'W0001\r\nW0002\r\nLONGER1\r\nW0003\r\nW0004\r\n' > PassMast.arc
tmux_program
past_picture
keys 1 Enter
wait_for 'Length of Password:'
keys 5 Enter
wait_for 'Starting Character'
keys Enter
wait_for 'Is All Correct (Y/N)'
keys y
wait_for 'Password(s) Match Your Criteria'
row 12 | grep -qx ' *4  Password(s) Match Your Criteria' || fail "results line"
keys l
wait_for 'Or Hit Enter for Main Menu'
[ "$(row 4)" = "             W0001               W0002             W0003" ] || fail "first row"
# Slots 4 and 5 were never assigned: blank cells, nothing behind W0004.
[ "$(row 6)" = "             W0004" ] || fail "second row"
row 1 | grep -q '\*\* Search Results \*\*  *Page # 1$' || fail "page head"

keys -l 'w0004'
keys Enter
wait_for 'w0004 Has Been Selected'
[ "$(row 23)" = "                   w0004 Has Been Selected" ] || fail "the message is not on row 23"
[ "$(row 5)" = "             W0004" ] || fail "the screen did not move up"
exit_from_main_menu
printf '"w0004"\r\n' > expected.dat
cmp expected.dat Selected.dat || fail "Selected.dat differs"
echo "ok"
