#!/bin/bash
# A copy of the program stopped (as by Ctrl+Z) in the middle of a SORT, with
# the folder's lock held: every other copy that wants to change a data file
# (an add, a SORT, a CLEAN, a BACKUP, a selection) waits a few seconds, then
# stops with "File already open" and changes nothing; a copy that only reads
# is not held up. Once the stopped copy goes on, its SORT ends as it should.
source "$SOURCE_DIR/tests/reliability/lib.sh"
rel_begin "A copy stopped holding the lock makes the others stop with \"File already open\" after a few seconds, changing nothing"
export CORVAMEL_PRINTER=/dev/null
dir=$REL_WORK/data && mkdir -p "$dir"
python3 -c "
import random, sys
random.seed(5)
sys.stdout.buffer.write(b''.join(b'%s\r\n' % ''.join(random.choice('abcdefghij') for _ in range(8)).encode()
                                  for _ in range(32767)))" > "$REL_WORK/start.arc"
python3 "$REL_LIB/records.py" sort "$REL_WORK/start.arc" "$REL_WORK/sorted.arc"
printf ' SORT\r7\ry' > "$REL_WORK/sort.keys"

# The SORT is stopped (SIGSTOP, by strace) when it syncs its work file: the
# records are sorted and written, the rename is still to come.
command -v strace >/dev/null && strace -qq -o /dev/null true 2>/dev/null || skip "strace cannot trace here"
cp "$REL_WORK/start.arc" "$dir/PassMast.arc"
(cd "$dir" && exec strace -f -qq -o /dev/null -e trace=fsync -e inject=fsync:signal=STOP:when=1 \
    "$CORVAMEL" < "$REL_WORK/sort.keys" > "$REL_WORK/sort.screens" 2>&1) &
tracer=$!
# Under strace the SORT passes through a tracing stop at each of its system
# calls, with the lock held long before the work file is written: the stop
# that counts is the one that lasts.
is_stopped() { grep -q '^State:.*\(stopped\|tracing stop\)' "/proc/$1/status"; }
stopped=
for i in $(seq 1 500); do
    stopped=$(awk -v inode=":$(stat -c %i "$dir")" '$2 == "FLOCK" && substr($6, length($6) - length(inode) + 1) == inode { print $5 }' /proc/locks)
    if [ -n "$stopped" ] && is_stopped "$stopped"; then
        sleep 0.2
        is_stopped "$stopped" && break
    fi
    stopped=
    sleep 0.02
done
[ -n "$stopped" ] || fail "the SORT was not stopped holding the lock"
[ -e "$dir/Sorted.Tmp" ] || fail "the SORT was stopped before it wrote its work file"
rel_cleanup "kill -KILL $stopped"
REL_RUNS=$((REL_RUNS + 1)) REL_FAULTS=$((REL_FAULTS + 1))
before=$(snapshot "$dir")

# A copy of each function that changes something, all at once.
changers=(
    "add| 4\rnewpw\ryEND\r7\ry"
    "sort| SORT\r7\ry"
    "clean| CLEAN\rY\r7\ry"
    "backup| BACKUP\r7\ry"
    "select| 3\rapick\r7\ry"
)
pids=() started=$(date +%s%N)
for changer in "${changers[@]}"; do
    IFS='|' read -r name keys <<< "$changer"
    printf "$keys" > "$REL_WORK/$name.keys"
    (cd "$dir" && timeout -k 5 30 "$CORVAMEL" < "$REL_WORK/$name.keys" > "$REL_WORK/$name.screens" \
        2> "$REL_WORK/$name.errors"; echo $? > "$REL_WORK/$name.rc") &
    pids+=($!)
done
# A copy that only reads goes by at once.
run_in "$dir" ' 4\rEND\r7\ry' 3
expect_exit 0 "a copy that only counts the master file while the lock is held"
grep -q 'Ref # 32767' "$REL_WORK/screens.txt" || fail "the reading copy did not count the master file"
wait "${pids[@]}"
waited=$((($(date +%s%N) - started) / 1000000))
for changer in "${changers[@]}"; do
    IFS='|' read -r name keys <<< "$changer"
    REL_RUNS=$((REL_RUNS + 1))
    [ "$(cat "$REL_WORK/$name.rc")" = 255 ] || fail "$name: exit code $(cat "$REL_WORK/$name.rc"), wanted 255"
    grep -q '^corvamel: File already open in module CORVAMEL' "$REL_WORK/$name.errors" ||
        fail "$name: $(cat "$REL_WORK/$name.errors")"
done
# A few seconds, not for ever: the wait is bounded.
[ "$waited" -ge 4000 ] && [ "$waited" -lt 15000 ] || fail "the copies waited ${waited}ms for the lock"
same_files "$dir" "$before" "the copies that waited for the lock"

# The stopped SORT goes on and ends as it would have.
kill -CONT "$stopped"
wait "$tracer" || fail "the SORT that was stopped ended with $?"
cmp -s "$dir/PassMast.arc" "$REL_WORK/sorted.arc" || fail "the SORT that was stopped did not sort the file"
[ ! -e "$dir/Sorted.Tmp" ] || fail "the SORT left its work file"
REL_FILES=$((REL_FILES + 1))
rel_pass
