#!/bin/bash
# The print menu on a real terminal: the binary in a tmux pane of 80x25,
# driven by keys, its rows read back from the pane, the sheet it printed
# compared byte for byte.
set -u
source "$(dirname "$0")/../support/tmux.sh"
data="$SOURCE_DIR/tests/data/reminders"

printf '"Tiger7"\r\n' > Selected.dat
tmux_program "CORVAMEL_PRINTER='$work/printer.out' '$CORVAMEL'" || exit 77

wait_for "Option (1-7)"
keys 5 Enter
wait_for "(C)ontinue, (E)xit:"
[ "$(row 1)" = "                     Print Password Reminder Sheet" ] || fail "introduction title"
keys c
wait_for "Option (1-4):"
[ "$(row 9)" = "                    Print Reminder Sheet for (Tiger7) only." ] || fail "menu row 9"
[ -z "$(row 25)" ] || fail "the key line is not hidden"
keys 2
wait_for "the correct password (Y/N)"
[ "$(row 6)" = "                   Is (Tiger7) the correct password (Y/N)" ] || fail "confirmation"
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
exit_from_main_menu

cmp "$data/single_short.prn" printer.out || fail "printed bytes differ"
printf '"Tiger7","Home Mail"\r\n' | cmp - PerPass.dat || fail "personal file"
echo ok
