# Shared by the reliability tests (sourced, not run): a private folder, runs
# of the real binary in stream mode with a time limit, snapshots of every
# file for byte-for-byte comparison, and the result line each test leaves
# for the README's table (tools/reliability_report.sh reads them).
#
# A test calls rel_begin "promise" first; counts runs, injected faults and
# files checked in REL_RUNS, REL_FAULTS and REL_FILES; and ends with
# `rel_pass` (or exits through fail/skip: a skipped test leaves a line that
# says so and why).

[ -x "${CORVAMEL:-}" ] || { echo "CORVAMEL not set"; exit 77; }
SOURCE_DIR=${SOURCE_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
REL_LIB=$SOURCE_DIR/tests/reliability
source "$REL_LIB/result_line.sh"
REL_TEST=$(basename "$0" .sh)
REL_RUNS=0 REL_FAULTS=0 REL_FILES=0 REL_PROMISE="" REL_SKIPPED=""
# Sanitizer runtimes cannot look for leaks under ptrace (strace).
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

REL_WORK=$(mktemp -d "${TMPDIR:-/tmp}/corvamel-$REL_TEST.XXXXXX")
rel_cleanups=()
rel_on_exit() {
    local status=$?
    local c
    for c in "${rel_cleanups[@]}"; do eval "$c" >/dev/null 2>&1 || true; done
    if [ -n "$REL_PROMISE" ] && [ "$status" -eq 77 ]; then
        reliability_result "$REL_PROMISE" "$REL_TEST" - - - "skipped: ${REL_SKIPPED:-no reason given}"
    elif [ -n "$REL_PROMISE" ]; then
        local result=pass
        [ "$status" -eq 0 ] || result=FAIL
        reliability_result "$REL_PROMISE" "$REL_TEST" "$REL_RUNS" "$REL_FAULTS" "$REL_FILES" "$result"
    fi
    cd / && rm -rf "$REL_WORK"
}
trap rel_on_exit EXIT
cd "$REL_WORK" || exit 1

rel_begin() { REL_PROMISE=$1; }
rel_cleanup() { rel_cleanups+=("$1"); }
fail() { echo "FAIL: $*"; exit 1; }
skip() { REL_SKIPPED="$*"; echo "SKIP: $*"; exit 77; }
rel_pass() { echo "ok: $REL_RUNS runs, $REL_FAULTS faults injected, $REL_FILES files checked"; exit 0; }

# run_in DIR KEYS [SECONDS]: the binary in DIR with KEYS (printf format) on
# standard input, behind the command in the array RUN_PREFIX when it is set
# (strace, setpriv). Sets RC; the transcript is in $REL_WORK/screens.txt and
# standard error in $REL_WORK/errors.txt. A run that outlives its time is a
# fault of its own (the program must never spin).
RUN_PREFIX=()
run_in() {
    local dir=$1 keys=$2 limit=${3:-60}
    printf "$keys" > "$REL_WORK/keys"
    (cd "$dir" && exec timeout -k 5 "$limit" "${RUN_PREFIX[@]}" "$CORVAMEL" < "$REL_WORK/keys" \
        > "$REL_WORK/screens.txt" 2> "$REL_WORK/errors.txt")
    RC=$?
    REL_RUNS=$((REL_RUNS + 1))
    [ "$RC" -ne 124 ] && [ "$RC" -ne 137 ] || fail "the run in $dir did not end within ${limit}s (keys $keys)"
    return 0
}

# run_while_held LOCKED DIR FILE KEYS: run_in DIR KEYS while another holder
# (flock, the lock every copy of the program takes) keeps the folder
# LOCKED's lock for a second. Sets RC, and DURING: FILE's checksum as the
# holder let go, which shows whether the run changed it under the lock.
run_while_held() {
    local locked=$1 dir=$2 file=$3 keys=$4 holder
    rm -f "$REL_WORK/holding" "$REL_WORK/at_release"
    flock -x "$locked" -c "touch '$REL_WORK/holding'; sleep 1; sha1sum < '$file' > '$REL_WORK/at_release'" &
    holder=$!
    until [ -e "$REL_WORK/holding" ]; do sleep 0.01; done
    run_in "$dir" "$keys" 30
    wait "$holder"
    DURING=$(cut -c1-40 "$REL_WORK/at_release")
}
checksum() { sha1sum < "$1" | cut -c1-40; }

# Tools a part of a test needs; without them the test ends there, skipped.
need_strace() {
    command -v strace >/dev/null && strace -qq -o /dev/null true 2>/dev/null || skip "strace cannot trace here"
}
# Another user to run the binary as, so that files of root's are another
# user's to it: root, with setpriv. Sets OTHER_UID and AS_OTHER (the command
# to run it under); REL_WORK is opened to the other user's steps.
need_other_user() {
    [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null || skip "not root with setpriv: no other user to run as"
    OTHER_UID=65534
    AS_OTHER=(setpriv --reuid=$OTHER_UID --regid=$OTHER_UID --clear-groups)
    chmod 0711 "$REL_WORK"
}

# The fatal report's message, as written to standard error.
fatal_message() { sed -n 's/^corvamel: \(.*\) in module CORVAMEL at address .*/\1/p' "$REL_WORK/errors.txt"; }

expect_exit() {
    [ "$RC" -eq "$1" ] || { tail -n 30 "$REL_WORK/screens.txt"; cat "$REL_WORK/errors.txt"; fail "${2:-run}: exit code $RC, wanted $1"; }
}

expect_fatal() {
    expect_exit 255 "$2"
    [ "$(fatal_message)" = "$1" ] || { cat "$REL_WORK/errors.txt"; fail "${2:-run}: message '$(fatal_message)', wanted '$1'"; }
}

# snapshot DIR: one line per entry (name, type, mode, size, checksum), to
# compare a folder byte for byte before and after.
snapshot() {
    (cd "$1" && find . -mindepth 1 -maxdepth 1 -printf '%P\t%y\t%m\t%s\t%l\n' | sort | while IFS=$'\t' read -r name type mode size link; do
        sum=-
        [ "$type" = f ] && sum=$(sha1sum < "$name" | cut -c1-40)
        printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$name" "$type" "$mode" "$size" "$link" "$sum"
    done)
}

# same_files DIR BEFORE_SNAPSHOT WHAT: the folder is as it was.
same_files() {
    local now
    now=$(snapshot "$1")
    REL_FILES=$((REL_FILES + $(printf '%s\n' "$2" | grep -c .)))
    [ "$now" = "$2" ] || { diff <(printf '%s\n' "$2") <(printf '%s\n' "$now"); fail "$3: files changed"; }
}

# The records model: what the readers give and the rewrites write.
model() { python3 "$REL_LIB/records.py" "$@"; }

# applied BEFORE AFTER NOW "NAME..." : how many of the named files, taken in
# order, have their AFTER entry in the snapshot NOW while the rest have their
# BEFORE entry and every other entry is as in BEFORE; -1 when NOW is not such
# a state (a change out of order, a file neither old nor new, a stray file).
applied() {
    local before=$1 after=$2 now=$3 names=$4 k=0 name want i
    local -a order=($names)
    for ((i = 0; i <= ${#order[@]}; i++)); do
        want=$before
        for name in "${order[@]:0:i}"; do
            want=$( { printf '%s\n' "$want" | grep -v "^$name	"; printf '%s\n' "$after" | grep "^$name	"; } | grep . | sort)
        done
        if [ "$(printf '%s\n' "$now" | grep . | sort)" = "$want" ]; then echo "$i"; return; fi
    done
    echo -1
}
