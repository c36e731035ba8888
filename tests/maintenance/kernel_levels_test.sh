#!/usr/bin/env bash
# The real binary at every kernel level the processor has (CORVAMEL_KERNEL):
# SORT of random records, of appended sorted batches and of records longer
# than a slot, and the listing of records of many rows, give at each level
# the same master file and the same screens as at the plain level, and the
# sorted file is what LC_ALL=C sort makes of the upper-cased records.
source "$(dirname "${BASH_SOURCE[0]}")/../support/stream.sh"

levels=()
for level in avx512 avx2 ssse3 plain; do
    ran=$(CORVAMEL_KERNEL=$level "$CORVAMEL" --version | sed -n 's/^kernel level: \([a-z0-9]*\).*/\1/p')
    [ "$ran" = "$level" ] && levels+=("$level")
done
[ "${levels[-1]}" = plain ] || fail "no plain level: ${levels[*]}"

# A master file of 5,000 records: random, in sorted batches of 64, or with
# long ones among them (a table with tails); lower case too, and blanks.
python3 - <<'PY'
import random
r = random.Random(26)
def record(longest):
    return "".join(r.choice("ABCDEFGHIJKLMNOPQRSTUVWXYZabcxyz0129 ") for _ in range(r.randint(1, longest)))
random_records = [record(16) for _ in range(5000)]
batches = []
while len(batches) < 5000:
    batches += sorted(record(16) for _ in range(64))
long_records = [record(40 if i % 7 == 0 else 16) for i in range(5000)]
for name, records in (("random", random_records), ("batches", batches[:5000]), ("long", long_records)):
    open(name + ".arc", "w", newline="").write("".join(line + "\r\n" for line in records))
# The listing: records of 1 to 50 rows of the screen.
open("rows.arc", "w", newline="").write("".join(
    "".join(r.choice("ABCDEFGHIJ") for _ in range(r.randint(1, 4000))) + "\r\n" for _ in range(200)))
PY

# sort_at LEVEL FIXTURE: the master file after SORT, and the screens (the
# elapsed time, which changes from run to run, cut out).
sort_at() {
    mkdir -p "$1/$2" && cd "$1/$2" || exit 1
    cp "../../$2.arc" PassMast.arc
    run_keys ' SORT\r7\ry' "CORVAMEL_KERNEL=$1"
    expect_rc 0 "SORT of $2 at $1"
    sed 's/Elapsed Sort Time: .*/Elapsed Sort Time:/' screens.txt > screens.cut
    cd ../..
}

for fixture in random batches long; do
    # Upper-cased, trimmed, then in the order of unsigned bytes, padded to
    # 16 with blanks as the sort compares: sort's order for keys without
    # a byte below the blank.
    python3 - "$fixture" <<'PY'
import sys
name = sys.argv[1]
records = open(name + ".arc", newline="").read().split("\r\n")[:-1]
def upper(text):
    return "".join(c.upper() if "a" <= c <= "z" else c for c in text)
keys = sorted((upper(r.strip(" ")) for r in records), key=lambda t: t.ljust(16).encode("latin-1"))
open(name + ".want", "w", newline="").write("".join(k + "\r\n" for k in keys))
PY
    for level in "${levels[@]}"; do
        sort_at "$level" "$fixture"
        cmp -s "$level/$fixture/PassMast.arc" "$fixture.want" || fail "SORT of $fixture at $level: not in order"
    done
    for level in "${levels[@]}"; do
        cmp -s "$level/$fixture/screens.cut" "plain/$fixture/screens.cut" ||
            fail "SORT of $fixture: the screens at $level are not those at plain"
    done
    grep -q 'Sort Complete' "plain/$fixture/screens.cut" || fail "SORT of $fixture: no Sort Complete"
done
# The batches are sorted in enough exchanges to write the progress line.
grep -q 'Sorting Gap:' plain/batches/screens.cut || fail "no progress line for the batches"

# Every page of the listing of long records, at every level.
pages=$(( (200 + 32) / 33 ))
keys=' 3\ra'
for ((p = 1; p < pages; ++p)); do keys+='\r'; done
keys+='\r7\ry'
for level in "${levels[@]}"; do
    mkdir -p "list-$level" && cd "list-$level" || exit 1
    cp ../rows.arc PassMast.arc
    run_keys "$keys" "CORVAMEL_KERNEL=$level"
    expect_rc 0 "listing at $level"
    cd ..
done
for level in "${levels[@]}"; do
    cmp -s "list-$level/screens.txt" list-plain/screens.txt ||
        fail "listing: the screens at $level are not those at plain"
done
[ "$(grep -c 'Last Password #' list-plain/screens.txt)" = $((pages - 1)) ] || fail "listing: page prompts"
echo "levels: ${levels[*]}"
