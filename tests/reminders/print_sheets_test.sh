#!/bin/bash
# The real binary in stream mode with the printer going to a file: pair the
# selected password with an application, print its sheet and then the list
# of all pairs, delete the personal file, and compare every byte that
# reached the printer and the files.
set -u
source "$(dirname "$0")/../support/stream.sh"
data="$SOURCE_DIR/tests/data/reminders"

printf '"Tiger7"\r\n' > Selected.dat
printf '"old","Kept"\r\n' > PerPass.dat
chmod 600 PerPass.dat

# A key for the start-up picture (a space, harmless if it is not taken); main
# menu 5; continue; option 2: correct, add, the name, all correct,
# print; option 1; option 3 and yes; option 4; exit and yes.
run_keys ' 5\rc2yyHome Mail\ryp13y47\ry' CORVAMEL_PRINTER="$work/printer.out"
expect_rc 0

cat "$data/single_short.prn" "$data/stream_all_pairs.prn" > expected.prn
cmp expected.prn printer.out || fail "printed bytes differ"

printf '"old","Kept"\r\n"Tiger7","Home Mail"\r\n' > expected.dat
cmp expected.dat perpass.bak || fail "the backup is not the personal file"
expect_private perpass.bak
[ ! -e PerPass.dat ] || fail "the personal file was not deleted"

grep -q 'Personal Password file has been deleted' screens.txt || fail "no deletion message"
grep -q '(P)rint, (E)xit' screens.txt || fail "no print question"

# A new personal file is private too.
run_keys ' 5\rc2yyBank\rye47\ry' CORVAMEL_PRINTER="$work/printer.out"
expect_rc 0 "second run"
printf '"Tiger7","Bank"\r\n' > expected.dat
cmp expected.dat PerPass.dat || fail "the new personal file"
expect_private PerPass.dat
echo "ok"
