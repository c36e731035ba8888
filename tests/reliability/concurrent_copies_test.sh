#!/bin/bash
# Two and four copies of the real binary at once in one folder, in stream
# mode: adds against adds, adds against SORT and CLEAN, SORT against CLEAN,
# pairs added to the personal file against each other, and adds racing for
# the last free line of a master file one short of full. Checked record by
# record: nothing lost, nothing doubled, nothing mixed, every copy ends as
# it should.
source "$SOURCE_DIR/tests/reliability/lib.sh"
rel_begin "Two or four copies at once in one folder (ADD, SORT, CLEAN, pairs) lose, double or mix no record"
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
    local dir=$1 n=0 keys pids=()
    shift
    for keys in "$@"; do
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
rel_pass
