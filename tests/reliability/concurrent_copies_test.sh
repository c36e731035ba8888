#!/bin/bash
# Two and four copies of the real binary at once in one folder, in stream
# mode: adds against adds, adds against SORT and CLEAN, SORT against CLEAN,
# pairs added to the personal file against each other, and adds racing for
# the last free line of a master file one short of full. Checked record by
# record: nothing lost, nothing doubled, nothing mixed, every copy ends as
# it should. Then the lock where it is not the common case: master files of
# two folders linked to one file (an add in one and SORTs in the other, and
# two folders whose master files are each in the other), the lock failing
# (flock made to fail by strace: a passing ENOLCK is tried again and waits
# for the holder, EBADF, EOPNOTSUPP or ENOLCK for good refuse the change),
# and a folder of mode 0311 that its owner may enter but not read, where no
# lock can be had and every change is refused.
source "$SOURCE_DIR/tests/reliability/lib.sh"
rel_begin "Two or four copies at once (ADD, SORT, CLEAN, pairs; masters linked from two folders) lose, double or mix no record; no change without the lock"
export CORVAMEL_PRINTER=/dev/null
adds=150

# The keys of one copy.
keys_add() {  # keys_add COPY: adds of passwords of its own
    local k=' 4\r' i
    for ((i = 1; i <= adds; i++)); do k+="c$1n$i\ry"; done
    printf '%s' "${k}END\r7\ry"
}
keys_repeat() {  # keys_repeat TIMES KEYS: a maintenance command again and again
    local k=' ' i
    for ((i = 0; i < $1; i++)); do k+=$2; done
    printf '%s' "${k}7\ry"
}
keys_pairs() {  # keys_pairs COPY: pairs of the selected password with applications of its own
    local k=' 5\rc' i
    for ((i = 1; i <= adds / 3; i++)); do k+="2yyC$1N$i\rye"; done
    printf '%s' "${k}47\ry"
}

# run_copies DIR KEYS...: one copy per KEYS, all started at once; waits for
# them. RCS holds their exit codes, in order.
run_copies() {
    local dir=$1 keys pairs=()
    shift
    for keys in "$@"; do pairs+=("$dir" "$keys"); done
    run_copies_in "${pairs[@]}"
}
# run_copies_in DIR KEYS [DIR KEYS...]: the same, each copy in a folder of its own.
run_copies_in() {
    local dir n=0 keys pids=()
    while [ $# -gt 0 ]; do
        dir=$1 keys=$2
        shift 2
        n=$((n + 1))
        printf "$keys" > "$REL_WORK/keys.$n"
        (cd "$dir" && exec timeout -k 5 50 "$CORVAMEL" < "$REL_WORK/keys.$n" > "$REL_WORK/screens.$n" \
            2> "$REL_WORK/errors.$n") &
        pids+=($!)
    done
    RCS=()
    local pid rc
    for pid in "${pids[@]}"; do
        wait "$pid" && rc=0 || rc=$?
        RCS+=("$rc")
        REL_RUNS=$((REL_RUNS + 1))
    done
}

all_ended_well() {  # all_ended_well WHAT
    local i
    for i in "${!RCS[@]}"; do
        [ "${RCS[$i]}" -eq 0 ] ||
            { tail -n 5 "$REL_WORK/errors.$((i + 1))"; fail "$1: copy $((i + 1)) ended with ${RCS[$i]}"; }
    done
}

# check WHAT KIND DIR [ARGS]: the records of the folder's files against what
# the copies were asked to do (python below).
check() {
    python3 - "$REL_LIB" "$@" <<'PY' || fail "$1"
import collections, sys
sys.path.insert(0, sys.argv[1])
from records import lines, trim, upper
what, kind, folder = sys.argv[2:5]
args = sys.argv[5:]

def read(name):
    return open(name if name.startswith('/') else f'{folder}/{name}', 'rb').read()

def need(ok, text):
    if not ok:
        sys.exit(f'{what}: {text}')

def added(copies, adds):
    return [b'C%dN%d' % (c, i) for c in copies for i in range(1, adds + 1)]

if kind == 'appended':       # START COPIES ADDS: the old bytes, then every add once, whole
    start, copies, adds = read(args[0]), [int(c) for c in args[1].split(',')], int(args[2])
    data = read('PassMast.arc')
    need(data.startswith(start), 'the records that were there changed')
    tail = data[len(start):]
    need(tail.endswith(b'\r\n') or not tail, 'the last record is cut')
    got = tail.split(b'\r\n')[:-1] if tail else []
    want = added(copies, adds)
    need(len(got) == len(set(got)), f'{len(got) - len(set(got))} records doubled')
    need(set(got) == set(want), f'lost {sorted(set(want) - set(got))[:5]}, mixed {sorted(set(got) - set(want))[:5]}')
elif kind == 'records':      # START COPIES ADDS CLEANED: the same records in any order
    start, copies, adds, cleaned = read(args[0]), [int(c) for c in args[1].split(',') if c], int(args[2]), args[3]
    data = read('PassMast.arc')
    need(data.endswith(b'\r\n') or not data, 'the last record is cut')
    got = collections.Counter(lines(data))
    want = collections.Counter(upper(trim(l)) if cleaned == 'sorted' else trim(l) for l in lines(start)
                               if cleaned == 'sorted' or trim(l) not in (b'', b'0'))
    want.update(added(copies, adds))
    need(got == want, f'lost {sorted((want - got).elements())[:5]}, mixed or doubled {sorted((got - want).elements())[:5]}')
elif kind == 'pairs':        # START COPIES ADDS: the old pairs, then every pair once, whole
    start, copies, adds = read(args[0]), [int(c) for c in args[1].split(',')], int(args[2])
    data = read('PerPass.dat')
    need(data.startswith(start), 'the pairs that were there changed')
    got = lines(data[len(start):])
    want = [b'"PW","%s"' % a for a in added(copies, adds)]
    need(data.endswith(b'\r\n'), 'the last pair is cut')
    need(len(got) == len(set(got)) and set(got) == set(want),
         f'{len(got)} pairs, {len(set(got))} different; lost {sorted(set(want) - set(got))[:3]}, '
         f'mixed {sorted(set(got) - set(want))[:3]}')
PY
    REL_FILES=$((REL_FILES + 1))
}

# A master file of upper-cased records (the sort changes only their order),
# and one with bad records among them for the clean-up.
python3 -c "
import sys
sys.stdout.buffer.write(b''.join(b'P%04d\r\n' % i for i in range(3000)))" > "$REL_WORK/plain.arc"
python3 -c "
import sys
sys.stdout.buffer.write(b''.join((b'\r\n' if i % 97 == 0 else b' 0 \r\n' if i % 89 == 0 else b'P%04d\r\n' % i)
                                  for i in range(3000)))" > "$REL_WORK/bad.arc"

for copies in 2 4; do
    all=$(seq -s, 1 $copies)
    but_last=$(seq -s, 1 $((copies - 1)))
    dir=$REL_WORK/c$copies && rm -rf "$dir" && mkdir -p "$dir"

    # ADD in every copy.
    cp "$REL_WORK/plain.arc" "$dir/PassMast.arc"
    keys=(); for ((c = 1; c <= copies; c++)); do keys+=("$(keys_add $c)"); done
    run_copies "$dir" "${keys[@]}"
    all_ended_well "ADD x$copies"
    check "ADD x$copies" appended "$dir" "$REL_WORK/plain.arc" "$all" $adds

    # ADD in all but one, SORT again and again in the last one.
    cp "$REL_WORK/plain.arc" "$dir/PassMast.arc"
    keys=(); for ((c = 1; c < copies; c++)); do keys+=("$(keys_add $c)"); done
    run_copies "$dir" "${keys[@]}" "$(keys_repeat 12 'SORT\r')"
    all_ended_well "ADD and SORT x$copies"
    check "ADD and SORT x$copies" records "$dir" "$REL_WORK/plain.arc" "$but_last" $adds sorted

    # ADD in all but one, CLEAN again and again in the last one.
    cp "$REL_WORK/bad.arc" "$dir/PassMast.arc"
    run_copies "$dir" "${keys[@]}" "$(keys_repeat 12 'CLEAN\rY\r')"
    all_ended_well "ADD and CLEAN x$copies"
    check "ADD and CLEAN x$copies" records "$dir" "$REL_WORK/bad.arc" "$but_last" $adds cleaned

    # SORT and CLEAN, half the copies each.
    cp "$REL_WORK/bad.arc" "$dir/PassMast.arc"
    keys=()
    for ((c = 1; c <= copies; c++)); do
        if [ $((c % 2)) -eq 1 ]; then keys+=("$(keys_repeat 10 'SORT\r')"); else keys+=("$(keys_repeat 10 'CLEAN\rY\r')"); fi
    done
    run_copies "$dir" "${keys[@]}"
    all_ended_well "SORT and CLEAN x$copies"
    check "SORT and CLEAN x$copies" records "$dir" "$(
        python3 "$REL_LIB/records.py" clean "$REL_WORK/bad.arc" "$REL_WORK/cleaned.arc"; echo "$REL_WORK/cleaned.arc")" "" 0 sorted

    # Pairs added to the personal file by every copy.
    cp "$REL_WORK/plain.arc" "$dir/PassMast.arc"
    printf '"PW"\r\n' > "$dir/Selected.dat"
    printf '"OLD","Start"\r\n' > "$dir/PerPass.dat"
    cp "$dir/PerPass.dat" "$REL_WORK/pairs.start"
    keys=(); for ((c = 1; c <= copies; c++)); do keys+=("$(keys_pairs $c)"); done
    run_copies "$dir" "${keys[@]}"
    all_ended_well "pairs x$copies"
    check "pairs x$copies" pairs "$dir" "$REL_WORK/pairs.start" "$all" $((adds / 3))

    # The last free line of the master file: one add gets it, the others stop
    # with "Overflow" and leave the file as the first one made it.
    python3 -c "
import sys
sys.stdout.buffer.write(b''.join(b'F%05d\r\n' % i for i in range(32766)))" > "$dir/PassMast.arc"
    keys=(); for ((c = 1; c <= copies; c++)); do keys+=(" 4\rlast$c\ryEND\r7\ry"); done
    run_copies "$dir" "${keys[@]}"
    ok=0 overflow=0
    for i in "${!RCS[@]}"; do
        if [ "${RCS[$i]}" -eq 0 ]; then ok=$((ok + 1))
        elif [ "${RCS[$i]}" -eq 255 ] && grep -q '^corvamel: Overflow in module' "$REL_WORK/errors.$((i + 1))"; then
            overflow=$((overflow + 1))
        fi
    done
    [ "$ok" -eq 1 ] && [ "$overflow" -eq $((copies - 1)) ] ||
        fail "the last free line, x$copies: $ok copies added, $overflow stopped with Overflow (${RCS[*]})"
    [ "$(model count "$dir/PassMast.arc")" -eq 32767 ] || fail "the last free line, x$copies: $(model count "$dir/PassMast.arc") lines"
    REL_FILES=$((REL_FILES + 1))
    # The file can be counted after it.
    run_in "$dir" ' 4\rEND\r7\ry'
    expect_exit 0 "counting the file after the race for the last line, x$copies"
done

# ---- Master files of two folders linked to one file: every change to it is
# made under the lock of the folder it is in.
origin=$REL_WORK/origin a=$REL_WORK/a b=$REL_WORK/b
rm -rf "$origin" "$a" "$b" && mkdir -p "$origin" "$a" "$b"
cp "$REL_WORK/plain.arc" "$origin/PassMast.arc"
ln -s ../origin/PassMast.arc "$a/PassMast.arc"
ln -s ../origin/PassMast.arc "$b/PassMast.arc"
# An add in a waits while the lock of the folder the links name is held.
run_while_held "$origin" "$a" "$origin/PassMast.arc" ' 4\rheld\ryEND\r7\ry'
expect_exit 0 "an add through a link while the folder of the file it names is locked"
[ "$DURING" = "$(checksum "$REL_WORK/plain.arc")" ] ||
    fail "an add in a changed the master file in the folder the links name while that folder's lock was held"
grep -qx $'HELD\r' "$origin/PassMast.arc" || fail "the add through the link did not land once the lock was free"
REL_FILES=$((REL_FILES + 1))
# Adds in a against SORTs in b.
cp "$REL_WORK/plain.arc" "$origin/PassMast.arc"
adds=60
run_copies_in "$a" "$(keys_add 1)" "$b" "$(keys_repeat 10 'SORT\r')"
all_ended_well "ADD in a, SORT in b, one master file"
[ -L "$a/PassMast.arc" ] && [ -L "$b/PassMast.arc" ] || fail "the master files' links were replaced"
check "ADD in a, SORT in b, one master file" records "$origin" "$REL_WORK/plain.arc" 1 $adds sorted
# Two folders whose master files are each in the other: a SORT in each takes
# both folders' locks, in the same order, so that neither waits for ever for
# the other ("File already open").
x=$REL_WORK/x y=$REL_WORK/y
rm -rf "$x" "$y" && mkdir -p "$x" "$y"
cp "$REL_WORK/plain.arc" "$y/master-of-x" && cp "$REL_WORK/bad.arc" "$x/master-of-y"
ln -s ../y/master-of-x "$x/PassMast.arc"
ln -s ../x/master-of-y "$y/PassMast.arc"
run_copies_in "$x" "$(keys_repeat 10 'SORT\r')" "$y" "$(keys_repeat 10 'SORT\r')" \
    "$x" "$(keys_repeat 10 'CLEAN\rY\r')" "$y" "$(keys_repeat 10 'CLEAN\rY\r')"
all_ended_well "SORT and CLEAN in two folders whose master files are each in the other"
# (check reads PassMast.arc, which is each folder's link.)
python3 "$REL_LIB/records.py" clean "$REL_WORK/bad.arc" "$REL_WORK/cleaned.arc"
check "the master file of x, in y" records "$x" "$REL_WORK/plain.arc" "" 0 sorted
check "the master file of y, in x" records "$y" "$REL_WORK/cleaned.arc" "" 0 sorted

# ---- The lock failing: flock made to fail by strace.
need_strace
command -v flock >/dev/null || skip "no flock command to hold a folder's lock with"
dir=$REL_WORK/inject && rm -rf "$dir" && mkdir -p "$dir"
cp "$REL_WORK/plain.arc" "$dir/PassMast.arc"
# A passing ENOLCK at the first try is tried again within the wait: the add
# waits for the holder, then lands.
RUN_PREFIX=(strace -f -qq -o /dev/null -e trace=flock -e inject=flock:error=ENOLCK:when=1)
run_while_held "$dir" "$dir" "$dir/PassMast.arc" ' 4\rretried\ryEND\r7\ry'
REL_FAULTS=$((REL_FAULTS + 1))
expect_exit 0 "an add whose first lock call failed with ENOLCK"
[ "$DURING" = "$(checksum "$REL_WORK/plain.arc")" ] || fail "an add whose lock call failed with ENOLCK went ahead without the lock"
grep -qx $'RETRIED\r' "$dir/PassMast.arc" || fail "the add whose lock call failed once with ENOLCK was not made"
REL_FILES=$((REL_FILES + 1))
# expect_refused DIR BEFORE CAUSE WHAT: the run stopped with "Path/File
# access error", CAUSE on standard error, and DIR as in the snapshot BEFORE.
expect_refused() {
    expect_fatal "Path/File access error" "$4"
    grep -q "$3" "$REL_WORK/errors.txt" || { cat "$REL_WORK/errors.txt"; fail "$4: no cause given"; }
    same_files "$1" "$2" "$4"
}
# A lock that cannot be had: refused at once, or (ENOLCK every time) once
# the wait is over; nothing changed.
printf '"PICK"\r\n' > "$dir/Selected.dat"
printf 'BAK\r\n' > "$dir/Passmast.bak"
before=$(snapshot "$dir")
refused_keys=(' 4\rnew\ryEND\r7\ry' ' SORT\r7\ry' ' 3\rapick\r7\ry' ' BACKUP\r7\ry')
for error in EBADF EOPNOTSUPP ENOLCK; do
    RUN_PREFIX=(strace -f -qq -o /dev/null -e trace=flock -e inject=flock:error=$error)
    keys_list=("${refused_keys[@]}")
    [ $error = ENOLCK ] && keys_list=("${refused_keys[0]}")  # each waits the whole wait
    for keys in "${keys_list[@]}"; do
        run_in "$dir" "$keys" 30
        REL_FAULTS=$((REL_FAULTS + 1))
        expect_refused "$dir" "$before" 'cannot be locked' "flock failing with $error, keys $keys"
    done
done
RUN_PREFIX=()

# ---- A folder its owner may enter but not read (mode 0311): no lock can be
# had on it, so every change is refused; reading still works.
need_other_user
dir=$REL_WORK/unread && rm -rf "$dir" && mkdir -p "$dir"
cp "$REL_WORK/plain.arc" "$dir/PassMast.arc"
printf '"PICK"\r\n' > "$dir/Selected.dat"
chown -R $OTHER_UID:$OTHER_UID "$dir" && chmod 0600 "$dir"/* && chmod 0311 "$dir"
before=$(snapshot "$dir")
RUN_PREFIX=("${AS_OTHER[@]}")
run_in "$dir" ' 4\rEND\r7\ry'
expect_exit 0 "counting the master file in a folder of mode 0311"
grep -q 'Ref # 3000' "$REL_WORK/screens.txt" || fail "the master file was not read in a folder of mode 0311"
for keys in "${refused_keys[@]}" ' 5\rc2yyBank\rye47\ry'; do
    run_in "$dir" "$keys"
    expect_refused "$dir" "$before" 'cannot be opened for reading' "a folder of mode 0311, keys $keys"
done
RUN_PREFIX=()
rel_pass
