#!/bin/bash
# The real binary in stream mode: one command through the shell menu (its
# output stays on the screen under "Press Any Key to Return"), the built-in
# copy, BACKUP and RESTORE typed at the main menu, a command that leaves a
# background job (it returns at once), an interpreter that cannot be
# started, and SIGINT sent from outside (ignored while a command runs, as
# system(3) does: it is the command's; at a wait, the end with 130).
set -u
source "$(dirname "$0")/../support/stream.sh"

printf 'ALPHA\r\nBETA\r\n' > PassMast.arc
unset COMSPEC

# A blank to end the start-up picture; menu 6, option 2 with a command and a
# key; option 2 with the built-in copy and a key; option 2 with End; option 3;
# BACKUP; RESTORE; exit and yes.
run_keys ' 6\r2\recho "hello from $0"; ls\rx2\rcopy passmast.arc MyCopy.txt\rx2\rEnd\r3\rBACKUP\rRESTORE\r7\ry'
expect_rc 0

# The command's output under the prompt, "Press Any Key to Return" at
# column 26 of row 24, whose line end scrolled the text area by one row.
screen_with 'hello from' > command.txt
[ -s command.txt ] || fail "no screen with the command's output"
sed -n 11p command.txt | grep -qx '                        Option (1-3):? 2' || fail "option row: $(sed -n 11p command.txt)"
sed -n 13p command.txt | grep -qx '                        Enter Dos Command > ? echo "hello from $0"; ls' ||
    fail "command row: $(sed -n 13p command.txt)"
sed -n 14p command.txt | grep -qx 'hello from /bin/sh' || fail "output row: $(sed -n 14p command.txt)"
sed -n 15,16p command.txt | tr '\n' ' ' | grep -q 'PassMast.arc' || fail "ls output missing"
sed -n 23p command.txt | grep -qx '                         Press Any Key to Return' || fail "no Press Any Key row"

grep -qx '        1 file(s) copied.' screens.txt || fail "no copy message"
cmp PassMast.arc MyCopy.txt || fail "the copy differs"
expect_private MyCopy.txt

grep -qx ' Backup Complete' screens.txt || fail "no Backup Complete"
grep -qx 'File not found - Passmast.bak' screens.txt || fail "the first backup's copy did not report the missing file"
grep -qx ' Restore Complete' screens.txt || fail "no Restore Complete"
cmp PassMast.arc Passmast.bak || fail "Passmast.bak differs from the master file"
[ ! -e Passmast.Old ] || fail "Passmast.Old appeared"
expect_private Passmast.bak
ls -A | grep -q '^\.' && fail "a temporary file was left: $(ls -A)"

# A command that leaves a background job returns when the interpreter ends:
# the job, which keeps the output pipe open, is not waited for. Timed
# against the same run without the job.
at_exit '[ -s bg.pid ] && kill "$(cat bg.pid)" 2> /dev/null'
seconds() { local start=$EPOCHREALTIME; "$@"; echo $((${EPOCHREALTIME/./} - ${start/./})) > took; }
seconds run_keys ' 6\r2\recho started; echo done\rx3\r7\ry'
expect_rc 0 "without a background job"
plain=$(cat took)
seconds run_keys ' 6\r2\rsleep 20 & echo $! > bg.pid; echo started; echo done\rx3\r7\ry'
expect_rc 0 "with a background job"
[ $(($(cat took) - plain)) -lt 1000000 ] || fail "the background job held the program: $(cat took) us against $plain us"
screen_with 'Press Any Key' | grep -qx 'started' || fail "the command's output is not on the screen"
screen_with 'Press Any Key' | grep -qx 'done' || fail "the command's last output was not read"

# An interpreter that cannot be started stops the program.
run_keys ' 6\r2\rdir\r' COMSPEC="$work/no-such-interpreter"
expect_rc 255 "missing COMSPEC"
grep -q '^Illegal function call in module CORVAMEL at address [0-9A-F]\{4\}:[0-9A-F]\{4\}$' screens.txt ||
    fail "no Illegal function call report"

# A command line of 125 characters stops the program too.
run_keys " 6\r2\r$(printf 'x%.0s' $(seq 125))\r"
expect_rc 255 "long command"
grep -q '^Illegal function call in module' screens.txt || fail "no report for the long command"

# SIGINT from outside, keys through a named pipe so that the program waits.
# (A background job of a shell without job control starts with SIGINT
# ignored, and a signal ignored at the start stays so: env puts it back.)
mkfifo keys.fifo
exec 7<> keys.fifo
env --default-signal=INT "$CORVAMEL" < keys.fifo > screens.txt 2> errors.txt &
program=$!
at_exit "kill -9 $program 2> /dev/null"
# until_true WHAT COMMAND...: waits, at most 10 s, for COMMAND to succeed.
until_true() {
    local what=$1
    shift
    for _ in $(seq 200); do
        "$@" && return 0
        sleep 0.05
    done
    fail "$what"
}
has_child() { [ -n "$(cat /proc/"$program"/task/*/children 2> /dev/null)" ]; }
printf ' 6\r2\rsleep 1; echo slept\r' >&7
until_true "the command did not start" has_child
kill -INT "$program"
until_true "no Press Any Key after the command" grep -qx 'slept' screens.txt
kill -0 "$program" 2> /dev/null || fail "SIGINT during a command ended the program"
printf 'x3\r' >&7
until_true "not back at the main menu" eval '[ "$(grep -c "Option (1-7)" screens.txt)" -ge 2 ]'
kill -INT "$program"
until_true "SIGINT at the main menu did not end the program" eval '! kill -0 "$program" 2> /dev/null'
wait "$program"
rc=$?
[ "$rc" = 130 ] || fail "SIGINT at the main menu: exit code $rc, want 130"
[ ! -s errors.txt ] || fail "standard error: $(cat errors.txt)"
echo "ok"
