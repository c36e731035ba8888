#!/bin/bash
# The real binary under a file size limit: appending a pair to a personal
# file that is already at the limit stops with "Disk full" through the fatal
# stop (exit code 255, not killed by SIGXFSZ), and the personal file is left
# byte for byte as it was.
set -u
source "$(dirname "$0")/../support/stream.sh"
command -v prlimit >/dev/null 2>&1 || { echo "prlimit is missing"; exit 77; }

printf 'TIGER7\r\nLONGPASSWORD\r\n' > PassMast.arc
# 256 records of 16 bytes: 4,096 bytes, the limit below.
for i in $(seq 1000 1255); do printf '"P%05d","App"\r\n' "$i"; done > PerPass.dat
[ "$(stat -c %s PerPass.dat)" -eq 4096 ] || fail "fixture size"
cp PerPass.dat before.dat

# A blank for the start-up picture; menu 2, at most 6 characters, save;
# menu 5, continue, option 2: correct, add, the name, all correct; a key for
# the report of the fatal stop.
printf ' 2\r6\rs5\rc2yyHome Mail\ryx' > keys
# The screens go through a pipe: the limit is for files.
CORVAMEL_PRINTER="$work/printer.out" prlimit --fsize=4096 "$CORVAMEL" < keys 2> errors.txt | cat > screens.txt
rc=${PIPESTATUS[0]}
[ "$rc" -eq 255 ] || { tail -30 screens.txt; cat errors.txt; fail "exit code $rc"; }
grep -q 'Disk full in module CORVAMEL' screens.txt || { tail -30 screens.txt; fail "no Disk full report"; }
cmp before.dat PerPass.dat || fail "the personal file changed"
printf '"TIGER7          "\r\n' > expected.sel
cmp expected.sel Selected.dat || fail "the selection was not written"
echo "ok"
