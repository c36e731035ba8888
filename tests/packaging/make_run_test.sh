#!/usr/bin/env bash
# `make run` as a newcomer meets it: one line says where printed sheets go,
# the program starts in the demo folder with a private (0600) copy of the
# sample master file, and a sheet printed there lands in the demo folder's
# printout.txt, not on a print queue, without leaving the program; once the
# program has ended, a line says again where the sheets of that run went
# (none when none was printed). CORVAMEL_PRINTER, when set, is where the
# sheets go instead. (Runs in stream mode, on the build this test belongs
# to, with a demo folder of its own.)
set -u
source "$(dirname "$0")/../support/common.sh"
build=$(dirname "$CORVAMEL")

# run_make KEYS [VAR=value...]: make run with KEYS on standard input.
run_make() {
    printf "$1" > keys
    shift
    env "$@" timeout 120 make -s --no-print-directory -C "$SOURCE_DIR" run BUILD="$build" DEMO="$work/demo" \
        < keys > out.txt 2> errors.txt
    rc=$?
}

mkdir demo
printf '"Tiger7"\r\n' > demo/Selected.dat
# Menu 5, continue, a single sheet, correct, add the pair "Bank", all
# correct, print; back at the print menu 4 for the main menu, exit.
sheet_keys=' 5\rc2yyBank\ryp47\ry'
run_make "$sheet_keys" -u CORVAMEL_PRINTER
[ "$rc" = 0 ] || { cat errors.txt; tail -30 out.txt; fail "make run: exit code $rc"; }
[ "$(grep -c '^Printed sheets go to' out.txt)" = 1 ] || fail "no one line about the printer: $(head -5 out.txt)"
grep -qx "Printed sheets go to $work/demo/printout.txt (set CORVAMEL_PRINTER to print elsewhere, '|lp' for the spooler)." out.txt ||
    fail "the printer line: $(grep '^Printed' out.txt)"
# The line comes before the program's first screen.
[ "$(grep -n '^Printed sheets go to' out.txt | cut -d: -f1)" -lt "$(grep -n 'Option (1-7)' out.txt | head -1 | cut -d: -f1)" ] ||
    fail "the printer line comes after the program started"
cmp -s demo/PassMast.arc "$SOURCE_DIR/data/PassMast.arc" || fail "the demo folder has no copy of the sample master file"
[ "$(stat -c %a demo/PassMast.arc)" = 600 ] || fail "the demo master file has mode $(stat -c %a demo/PassMast.arc)"
# The last line, after the program's last screen.
[ "$(tail -1 out.txt)" = "sheets printed this run: $work/demo/printout.txt" ] ||
    fail "no line after the program about the sheets: $(tail -3 out.txt)"
grep -q 'Tiger7' demo/printout.txt || fail "no sheet in demo/printout.txt: $(ls -la demo)"
grep -q 'Bank' demo/printout.txt || fail "the sheet does not name the application"
[ "$(stat -c %a demo/printout.txt)" = 600 ] || fail "printout.txt mode $(stat -c %a demo/printout.txt)"
! grep -q '^corvamel:' errors.txt || fail "standard error: $(cat errors.txt)"

# Nothing printed: nothing said after the program. A demo master file left
# readable by others (by an older make run) is made private.
chmod 644 demo/PassMast.arc
run_make ' 7\ry' -u CORVAMEL_PRINTER
[ "$rc" = 0 ] || { cat errors.txt; fail "make run, leaving at once: exit code $rc"; }
! grep -q '^sheets printed' out.txt || fail "a line about sheets when none was printed: $(tail -3 out.txt)"
[ "$(stat -c %a demo/PassMast.arc)" = 600 ] || fail "the demo master file stays mode $(stat -c %a demo/PassMast.arc)"

# The program's exit code is make run's: a fatal stop is a failure of make.
run_make ' 5\r' -u CORVAMEL_PRINTER
[ "$rc" != 0 ] || fail "make run after the end of the keys: exit code 0"
grep -q '^corvamel: Input past end of file' errors.txt || fail "standard error: $(cat errors.txt)"

# A printer setting of the user's own is kept, and named in the line.
run_make "$sheet_keys" CORVAMEL_PRINTER="$work/elsewhere.txt"
[ "$rc" = 0 ] || { cat errors.txt; fail "make run with CORVAMEL_PRINTER: exit code $rc"; }
grep -qx "Printed sheets go to $work/elsewhere.txt (CORVAMEL_PRINTER)." out.txt ||
    fail "the printer line with CORVAMEL_PRINTER: $(grep '^Printed' out.txt)"
grep -q 'Tiger7' elsewhere.txt || fail "no sheet where CORVAMEL_PRINTER says"
[ "$(tail -1 out.txt)" = "sheets printed this run: $work/elsewhere.txt" ] ||
    fail "the line after the program with CORVAMEL_PRINTER: $(tail -3 out.txt)"
[ "$(grep -c Tiger7 demo/printout.txt)" = "$(grep -c Tiger7 elsewhere.txt)" ] ||
    fail "the second sheet went to demo/printout.txt too"
echo "make run: ok"
