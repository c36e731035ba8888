#!/bin/bash
# The real binary in stream mode: add two passwords, search for one of them
# by its first letter, select it at the end of the list, and compare the
# master file and the selected-password file byte for byte, and the page of
# results as the user saw it; then list the file and save a random
# suggestion.
set -u
source "$(dirname "$0")/../support/stream.sh"

printf 'ALPHA\r\n' > PassMast.arc

# A blank to end the start-up picture; menu 4, two passwords confirmed with
# y, END; menu 1, no length, letter k, y, L, the selection typed at the end
# of the list; exit and yes.
run_keys ' 4\rKestrel9\ryOsprey42\ryEND\r1\r\rk\rylKESTREL9\r7\ry'
expect_rc 0

printf 'ALPHA\r\nKESTREL9\r\nOSPREY42\r\n' > expected.arc
cmp expected.arc PassMast.arc || fail "master file differs"
printf '"KESTREL9"\r\n' > expected.dat
cmp expected.dat Selected.dat || fail "Selected.dat differs"
expect_private Selected.dat

# The running reference number of the entry screen.
for count in 1 2 3; do
    grep -qx "                        Ref # $count" screens.txt || fail "no Ref # $count"
done
grep -qx '                      1  Password(s) Match Your Criteria' screens.txt || fail "no results line"

# The whole page of results, as the transcript shows it at the prompt: the
# screens are 25 rows, each followed by a line holding a form feed.
screen_with 'Or Hit Enter for Main Menu' > page.txt
rule="      $(printf '. %.0s' $(seq 31))"
{
    printf '%26s** Search Results **%20s Page # 1\n' '' ''
    printf '\n'
    printf '%s\n' "${rule% }"
    printf '%13sKESTREL9\n' ''
    for _ in $(seq 5 21); do printf '\n'; done
    printf '%19sEnter Password to Select\n' ''
    printf '%19sOr Hit Enter for Main Menu : ?\n' ''
    printf '\n\n'
} > expected_page.txt
diff expected_page.txt page.txt || fail "the page of results differs"

grep -qx '                   KESTREL9 Has Been Selected' screens.txt || fail "no selection message"

# Menu 3, the whole list and no selection; menu 2, at most 5 characters,
# which only ALPHA meets, saved with the blanks of its slot.
run_keys ' 3\ra\r2\r5\rs7\ry'
expect_rc 0 "second run"
grep -qx '           ALPHA           KESTREL9         OSPREY42' screens.txt || fail "no listing row"
grep -qx '                   No Password Has Been Selected' screens.txt || fail "no end of the listing"
grep -qx '                     How About: ALPHA' screens.txt || fail "no offer"
printf '"ALPHA           "\r\n' > expected.dat
cmp expected.dat Selected.dat || fail "Selected.dat differs after the random suggestion"
echo "ok"
