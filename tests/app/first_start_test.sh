#!/usr/bin/env bash
# A first start, in stream mode: in an empty folder the first item stops
# with "File not found" (exit 255) on the screen as ever, and standard error
# names the master file and says what to do: for the program of a build
# folder, the command that copies this tree's sample; an empty master file
# is a valid start: the search finds nothing, a password can be added. Other
# fatal stops name their cause there too (a read-only master file, the end
# of the keys, a spooler that fails, with its own message and exit status),
# and the natural first steps that end in a stop say the way on (the print
# menu before a password was chosen or a pair kept, lp with no print queue).
set -u
source "$(dirname "$0")/../support/stream.sh"

report() { printf 'corvamel: %s in module CORVAMEL at address ....:....\ncorvamel: %s: %s\n' "$1" "$1" "$2"; }
# expect_report MESSAGE CAUSE: standard error is the two lines of the report.
expect_report() {
    [ "$(sed 's/address [0-9A-F]\{4\}:[0-9A-F]\{4\}$/address ....:..../' errors.txt)" = "$(report "$1" "$2")" ] ||
        fail "standard error:"$'\n'"$(cat errors.txt)"$'\n'"wanted:"$'\n'"$(report "$1" "$2")"
}

run_keys ' 1\r'
expect_rc 255 "no master file"
grep -qx 'File not found in module CORVAMEL at address [0-9A-F]\{4\}:[0-9A-F]\{4\}' screens.txt ||
    fail "the screen's report changed: $(grep CORVAMEL screens.txt)"
grep -q 'PassMast' screens.txt && fail "the screen names the file: it must show the message only"
expect_report "File not found" \
    "PassMast.arc (no such file in the current folder; the program needs a master file, an empty one will do). To start from the sample: install -m 600 $SOURCE_DIR/data/PassMast.arc ."
[ -z "$(ls -A | grep -v -x -e keys -e screens.txt -e errors.txt)" ] || fail "files made: $(ls -A)"

: > PassMast.arc
run_keys ' 1\r6\rA\ry4\rKESTREL9\ryEND\r7\ry'
expect_rc 0 "an empty master file"
grep -q 'No Password(s) Found' screens.txt || fail "the search in an empty master file"
cmp -s PassMast.arc <(printf 'KESTREL9\r\n') || fail "master file: $(od -c PassMast.arc)"

chmod 444 PassMast.arc
run_keys ' SORT\r'
expect_rc 255 "a read-only master file"
expect_report "Path/File access error" "PassMast.arc (read-only: its owner has no write permission)"
chmod 644 PassMast.arc

run_keys ' 1\r'
expect_rc 255 "the end of the keys"
expect_report "Input past end of file" "standard input ended while the program waited for a key"

run_keys ' 5\rc'
expect_rc 255 "the print menu before a password was chosen"
expect_report "File not found" \
    "Selected.dat (no such file in the current folder). No password is chosen yet: choose one first with item 1, 2 or 3 of the main menu."
grep -qx 'File not found in module CORVAMEL at address [0-9A-F]\{4\}:[0-9A-F]\{4\}' screens.txt ||
    fail "the print menu's stop changed on the screen: $(grep CORVAMEL screens.txt)"

printf '"Tiger7"\r\n' > Selected.dat
run_keys ' 5\rc1'
expect_rc 255 "the sheet of all pairs before a pair was kept"
expect_report "File not found" \
    "PerPass.dat (no such file in the current folder). No pair is kept yet: option 2 of the print menu adds one."

run_keys ' 5\rc2yyBank\ryp' CORVAMEL_PRINTER='|cat >/dev/null; echo "lp: Error - No default destination." >&2; exit 1'
expect_rc 255 "a spooler that fails"
expect_report "Device fault" \
    'the spooler "cat >/dev/null; echo "lp: Error - No default destination." >&2; exit 1" exited with status 1: lp: Error - No default destination.'

# CORVAMEL_PRINTER unset: the sheet goes to lp, here one that finds no print queue.
mkdir bin
printf '#!/bin/sh\ncat >/dev/null; echo "lp: Error - No default destination." >&2; exit 1\n' > bin/lp
chmod +x bin/lp
run_keys ' 5\rc2yEp' -u CORVAMEL_PRINTER PATH="$PWD/bin:$PATH"
expect_rc 255 "lp with no default destination"
expect_report "Device fault" \
    "the spooler \"lp\" exited with status 1: lp: Error - No default destination. Set CORVAMEL_PRINTER to a file, or to '|lp -d QUEUE' for a print queue (lpstat -d shows the default)."
echo "ok"
