#!/bin/bash
# The real binary in stream mode, from the choice of a password to the
# paper: a random suggestion is saved (padded with blanks in its selection
# record), the print menu shows it without them, pairs it with an
# application, prints its sheet and then the list of all pairs; the printer
# file and the personal file are compared byte for byte.
set -u
source "$(dirname "$0")/../support/stream.sh"
data="$SOURCE_DIR/tests/data/reminders"

# Only TIGER7 is at most 6 characters long, so the suggestion is certain.
printf 'TIGER7\r\nLONGPASSWORD\r\n' > PassMast.arc
printf '"old","Kept"\r\n' > PerPass.dat
chmod 600 PerPass.dat

# A blank for the start-up picture; menu 2, at most 6 characters, save;
# menu 5, continue, option 2: correct, add, the name, all correct, print;
# option 1; option 4; exit and yes.
run_keys ' 2\r6\rs5\rc2yyHome Mail\ryp147\ry' CORVAMEL_PRINTER="$work/printer.out"
expect_rc 0

printf '"TIGER7          "\r\n' > expected.sel
cmp expected.sel Selected.dat || fail "the suggestion was not saved with the blanks of its slot"
grep -qx '                    Print Reminder Sheet for (TIGER7) only.' screens.txt ||
    fail "the menu does not show the selection without its blanks"
grep -qx '                   Is (TIGER7) the correct password (Y/N)' screens.txt ||
    fail "the confirmation does not show the password without its blanks"

printf '"old","Kept"\r\n"TIGER7","Home Mail"\r\n' > expected.dat
cmp expected.dat PerPass.dat || fail "the personal file differs"

{ sed 's/Tiger7/TIGER7/' "$data/single_short.prn"; cat "$data/stream_all_pairs.prn"; } > expected.prn
cmp expected.prn printer.out || fail "printed bytes differ"
echo "ok"
