#!/bin/bash
# The real binary stopped by SIGKILL at each write, fsync, close, rename,
# unlink, truncate and open of a writer, in turn (strace inject), for every
# writer of a whole session step: the add's append, the selection, the
# personal file's append, the copies of BACKUP and RESTORE and the personal
# file's backup before its deletion. After each stop every file holds its
# old or its new content, the changes of a step having happened in their
# order (no older backup is lost, the personal file is gone only once its
# backup is whole), and the next run reads the files. Then a loop of kills
# at random moments of adds to a 20,000-line master file.
source "$SOURCE_DIR/tests/reliability/lib.sh"
rel_begin "A writer killed at any system call leaves every file old or new, in order, and the next run works"
command -v strace >/dev/null && strace -qq -o /dev/null true 2>/dev/null || skip "strace cannot trace here"
# Under the sanitizers strace would stop the runtime's own calls, and the
# order of the writers' calls is the same as in the plain build.
[ "${CORVAMEL_SANITIZED:-0}" = 1 ] && skip "not under the sanitizers"
export CORVAMEL_PRINTER=/dev/null

calls=(write openat close fsync fdatasync rename renameat renameat2 unlink unlinkat ftruncate fchmod)
tracked=(PassMast.arc Selected.dat PerPass.dat Passmast.bak Passmast.Old perpass.bak)

setup() {  # setup DIR: the files every step starts from
    rm -rf "$1" && mkdir -p "$1"
    printf 'ALPHA\r\nBETA\r\n' > "$1/PassMast.arc"
    printf '"OLDPICK"\r\n' > "$1/Selected.dat"
    printf '"one","First"\r\n' > "$1/PerPass.dat"
    printf 'BAK1\r\n' > "$1/Passmast.bak"
    printf 'OLD1\r\n' > "$1/Passmast.Old"
    printf '"zero","Backup"\r\n' > "$1/perpass.bak"
    chmod 0600 "$1"/*
}

state() {  # state DIR NAME: absent, or the file's checksum
    if [ -e "$1/$2" ]; then sha1sum < "$1/$2" | cut -c1-40; else echo absent; fi
}

# steps: name | keys | the files it changes, in the order it changes them
steps=(
    "add| 4\rnewpw\ryEND\r7\ry|PassMast.arc"
    "select| 3\rapick\r7\ry|Selected.dat"
    "personal| 5\rc2yyBank\rye47\ry|PerPass.dat"
    "backup| BACKUP\r7\ry|Passmast.Old Passmast.bak"
    "restore| RESTORE\r7\ry|PassMast.arc Passmast.bak"
    "delete personal| 5\rc3y47\ry|perpass.bak PerPass.dat"
)

strays=0
for step in "${steps[@]}"; do
    IFS='|' read -r name keys changes <<< "$step"
    # The old and the new state of every file, from a run without a fault.
    setup "$REL_WORK/old"
    setup "$REL_WORK/new"
    run_in "$REL_WORK/new" "$keys"
    expect_exit 0 "$name without a fault"
    declare -A old_state=() new_state=()
    for f in "${tracked[@]}"; do
        old_state[$f]=$(state "$REL_WORK/old" "$f")
        new_state[$f]=$(state "$REL_WORK/new" "$f")
    done
    for f in $changes; do
        [ "${old_state[$f]}" != "${new_state[$f]}" ] || fail "$name does not change $f"
    done
    # How often the step makes each call.
    printf "$keys" > "$REL_WORK/step.keys"
    setup "$REL_WORK/count"
    (cd "$REL_WORK/count" && strace -f -qq -c -U calls -o "$REL_WORK/counts" \
        -e trace="$(IFS=,; echo "${calls[*]}")" "$CORVAMEL" < "$REL_WORK/step.keys" > /dev/null 2>&1)
    killed=0
    for call in "${calls[@]}"; do
        total=$(awk -v c="$call" '$2 == c { print $1 }' "$REL_WORK/counts")
        for ((n = 1; n <= ${total:-0}; n++)); do
            dir=$REL_WORK/kill
            setup "$dir"
            rc=$(cd "$dir" && { strace -f -qq -o /dev/null -e inject="$call":signal=KILL:when=$n \
                "$CORVAMEL" < "$REL_WORK/step.keys" > /dev/null 2>&1; echo $?; } 2>/dev/null)
            [ "$rc" -eq 137 ] && killed=$((killed + 1)) REL_FAULTS=$((REL_FAULTS + 1))
            REL_RUNS=$((REL_RUNS + 1))
            # Which of the step's changes have happened: a prefix of them, nothing else.
            done_so_far=1
            for f in $changes; do
                now=$(state "$dir" "$f")
                if [ "$now" = "${new_state[$f]}" ] && [ "$done_so_far" = 1 ]; then
                    :
                elif [ "$now" = "${old_state[$f]}" ]; then
                    done_so_far=0
                else
                    fail "$name, killed at $call #$n: $f is neither old nor new ($(od -c "$dir/$f" 2>&1 | head -3))"
                fi
            done
            for f in "${tracked[@]}"; do
                case " $changes " in *" $f "*) continue ;; esac
                [ "$(state "$dir" "$f")" = "${old_state[$f]}" ] || fail "$name, killed at $call #$n: $f changed"
            done
            REL_FILES=$((REL_FILES + ${#tracked[@]}))
            strays=$((strays + $(find "$dir" -name '.*' -type f | wc -l)))
            # The next run reads what is there: the master file, the selection and the personal file.
            if [ -e "$dir/PerPass.dat" ]; then next=' 3\rl~~\r\r5\rc1e47\ry'; else next=' 3\rl~~\r\r5\rc47\ry'; fi
            run_in "$dir" "$next"
            expect_exit 0 "$name, the run after a kill at $call #$n"
        done
    done
    echo "$name: $killed runs killed"
    [ "$killed" -gt 3 ] || fail "$name: the kills did not take"
done
echo "$REL_RUNS runs with a kill at a system call; temporary files they left (never read as data): $strays"

# Kills at random moments while adding to a 20,000-line master file: the
# file holds the old records and then whole new ones, each at most once.
dir=$REL_WORK/random && mkdir -p "$dir"
python3 -c "
import sys
sys.stdout.buffer.write(b''.join(b'P%05d\r\n' % i for i in range(20000)))" > "$dir/PassMast.arc"
cp "$dir/PassMast.arc" "$REL_WORK/start.arc"
size=$(stat -c %s "$dir/PassMast.arc")
RANDOM=9
for round in $(seq 1 100); do
    keys=' 4\r'
    for i in $(seq 1 30); do keys+="r${round}n$i\ry"; done
    printf "${keys}END\r7\ry" > "$REL_WORK/keys"
    delay=$(printf '0.%03d' $((RANDOM % 150)))
    rc=$(cd "$dir" && { timeout -s KILL "$delay" "$CORVAMEL" < "$REL_WORK/keys" > /dev/null 2>&1; echo $?; } 2>/dev/null)
    [ "$rc" -eq 137 ] && REL_FAULTS=$((REL_FAULTS + 1))
    REL_RUNS=$((REL_RUNS + 1)) REL_FILES=$((REL_FILES + 1))
    cmp -s -n "$size" "$REL_WORK/start.arc" "$dir/PassMast.arc" || fail "round $round: the old records changed"
    tail -c +$((size + 1)) "$dir/PassMast.arc" | python3 -c "
import re, sys
data = sys.stdin.buffer.read()
if data and not data.endswith(b'\r\n'):
    sys.exit('a record is cut: %r' % data[-20:])
added = data.split(b'\r\n')[:-1]
if len(set(added)) != len(added) or any(re.fullmatch(rb'R[0-9]+N[0-9]+', a) is None for a in added):
    sys.exit('added records wrong or doubled: %r' % added[:10])
" || fail "round $round (killed after ${delay}s)"
done
run_in "$dir" ' 3\rl~~\r\r7\ry'
expect_exit 0 "the run after the random kills"
rel_pass
