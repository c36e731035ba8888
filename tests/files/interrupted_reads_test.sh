#!/bin/bash
# The real binary with every read of the master file interrupted once
# (EINTR, injected by strace on that file alone): the count and the scan of
# an ADD, where its append goes and the line end it owes, and BACKUP's copy
# all take the read up again, so the screens and the files are byte for
# byte those of a run without a signal.
set -u
source "$(dirname "$0")/../support/stream.sh"
command -v strace >/dev/null && strace -qq -o /dev/null true 2>/dev/null || { echo "strace cannot trace here"; exit 77; }

# Several buffers' worth, the last line without a line end (the append owes one).
make_master() {
    awk 'BEGIN { for (i = 0; i < 20000; i++) printf "%sP%05d\r\n", (i % 2 ? "LONGER" : "A"), i }' > PassMast.arc
    printf 'LAST' >> PassMast.arc
    rm -f Passmast.bak
}

# ADD of one password, then BACKUP, then the exit.
printf ' 4\rnewpw\ryEND\rBACKUP\r7\ry' > keys

make_master
run_keys_file
expect_rc 0 "without a signal"
mv screens.txt plain.txt && mv PassMast.arc plain.arc && mv Passmast.bak plain.bak
grep -q $'LAST\r\nNEWPW\r\n$' plain.arc || fail "the ADD did not append behind a line end of its own"

make_master
# Every call the first time round, and the call that takes it up again not: calls 1, 3, 5, ...
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
    strace -f -qq -o trace.txt -P "$work/PassMast.arc" -e trace=read,pread64 \
    -e inject=read,pread64:error=EINTR:when=1+2 "$CORVAMEL" < keys > screens.txt 2> errors.txt
rc=$?
expect_rc 0 "with every read interrupted"
for call in read pread64; do
    grep -Eq "^ *[0-9]+ +$call\\(.*INJECTED" trace.txt || { tail -20 trace.txt; fail "no $call of the master file was interrupted"; }
done
cmp plain.txt screens.txt || fail "the screens differ"
cmp plain.arc PassMast.arc || fail "the master file differs"
cmp plain.bak Passmast.bak || fail "the backup differs"
echo "ok: $(grep -c INJECTED trace.txt) reads interrupted"
