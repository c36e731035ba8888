#!/usr/bin/env bash
# SORT and CLEAN of the real binary, in stream mode, killed at every step of
# their rewrite of the master file: by strace at the first, second, ... call
# of each system call a rewrite makes, and by SIGKILL at random moments of a
# run on a 20,000-line file. Every time, the master file holds its old bytes
# or all of its new bytes, under its own name; a later run that is not
# killed gives the new bytes, whatever work file the killed one left.
set -euo pipefail
: "${CORVAMEL:?CORVAMEL must name the binary}"
source "$(dirname "$0")/../reliability/result_line.sh"
promise="SORT and CLEAN killed at any system call or moment leave the master file old or new"
skip() {
    echo "$1"
    reliability_result "$promise" maintenance/rewrite_crash_test - - - "skipped: $1"
    exit 77
}
command -v strace >/dev/null 2>&1 || skip "strace is missing"
# Under the sanitizers strace would stop the runtime's own calls, and the
# order of the rewrite's calls is the same as in the plain build.
[ "${CORVAMEL_SANITIZED:-0}" = 1 ] && skip "not under the sanitizers"
strace -f -qq -o /dev/null true >/dev/null 2>&1 || skip "strace cannot trace here"
# A sanitized build cannot check for leaks under ptrace: every traced run would fail at its end.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Lower-case records with blanks around them, some empty lines and some
# lone zeros, each ending in CR LF.
make_master() {
    awk -v n="$1" -v seed="$2" 'BEGIN {
        srand(seed)
        for (i = 0; i < n; i++) {
            r = int(rand() * 20)
            if (r == 0) { printf "\r\n"; continue }
            if (r == 1) { printf " 0 \r\n"; continue }
            s = ""
            len = 1 + int(rand() * 16)
            for (j = 0; j < len; j++) s = s sprintf("%c", 97 + int(rand() * 26))
            printf "  %s\r\n", s
        }
    }'
}

# What each command must make of a master file, worked out without the program.
expect_sort() { tr -d '\r' | tr a-z A-Z | sed 's/^ *//; s/ *$//' | LC_ALL=C sort | sed 's/$/\r/'; }
expect_clean() { tr -d '\r' | sed 's/^ *//; s/ *$//' | grep -v -x -e '' -e '0' | sed 's/$/\r/'; }

keys_for() {
    # The first key ends the start-up picture and is dropped.
    case $1 in
        sort) printf ' SORT\r7\ry' ;;
        clean) printf ' CLEAN\ry\r7\ry' ;;
    esac
}

# Only the master file and, after a kill, its work file may be in the folder.
check_folder() {
    local folder=$1 what=$2 name
    for name in $(ls -A "$folder"); do
        case $name in
            PassMast.arc | Sorted.Tmp | Passmast.tmp) ;;
            *) fail "$what: $name left in the folder" ;;
        esac
    done
}

# The master file is the old or the new one, byte for byte.
check_master() {
    local folder=$1 what=$2
    if ! cmp -s "$folder/PassMast.arc" "$tmp/old" && ! cmp -s "$folder/PassMast.arc" "$tmp/new"; then
        fail "$what: the master file is neither old nor new ($(wc -c 2>/dev/null <"$folder/PassMast.arc" || echo missing) bytes)"
    fi
    check_folder "$folder" "$what"
}

# A run that is not killed finishes the job, even over a left-over work file.
check_finishes() {
    local folder=$1 command=$2 what=$3
    (cd "$folder" && "$CORVAMEL" <"$tmp/keys" >/dev/null 2>&1) || fail "$what: the next run failed"
    cmp -s "$folder/PassMast.arc" "$tmp/new" || fail "$what: the next run did not give the new master file"
    [ ! -e "$folder/Sorted.Tmp" ] && [ ! -e "$folder/Passmast.tmp" ] || fail "$what: the next run left its work file"
}

syscalls=()
for call in write fsync fdatasync openat close rename renameat renameat2 unlink unlinkat chmod fchmod fchmodat ftruncate; do
    strace -qq -o /dev/null -e inject=$call:error=EIO:when=65535 true >/dev/null 2>&1 && syscalls+=("$call")
done

for command in sort clean; do
    keys_for $command >"$tmp/keys"

    # Killed by strace at each call of each system call, on a file of 3,000
    # lines, until a run gets through.
    make_master 3000 11 >"$tmp/old"
    expect_$command <"$tmp/old" >"$tmp/new"
    cmp -s "$tmp/old" "$tmp/new" && { fail "$command: the test file needs no $command"; continue; }
    folder="$tmp/$command-strace"
    mkdir -p "$folder"
    stops=0
    for syscall in "${syscalls[@]}"; do
        for ((n = 1; ; n++)); do
            [ $n -le 200 ] || { fail "$command: $syscall never got through"; break; }
            cp "$tmp/old" "$folder/PassMast.arc"
            status=0
            # (The shell's "Killed" notice goes with the subshell's error output.)
            { (cd "$folder" && exec strace -f -qq -o /dev/null -e inject=$syscall:signal=KILL:when=$n \
                "$CORVAMEL" <"$tmp/keys" >/dev/null 2>&1); } 2>/dev/null || status=$?
            stops=$((stops + 1))
            check_master "$folder" "$command killed at $syscall call $n"
            if [ $status -eq 0 ]; then
                cmp -s "$folder/PassMast.arc" "$tmp/new" || fail "$command: a run through $syscall ended with the old file"
                break
            fi
            [ $((n % 3)) -eq 1 ] && check_finishes "$folder" $command "$command after $syscall call $n"
        done
    done

    echo "$command: $stops runs under strace, killed at each call of ${syscalls[*]}"

    # SIGKILL at random moments of runs on 20,000 lines, for about 15 seconds.
    make_master 20000 23 >"$tmp/old"
    expect_$command <"$tmp/old" >"$tmp/new"
    folder="$tmp/$command-kill"
    mkdir -p "$folder"
    cp "$tmp/old" "$folder/PassMast.arc"
    start=$(date +%s%N)
    (cd "$folder" && "$CORVAMEL" <"$tmp/keys" >/dev/null 2>&1)
    run_us=$((($(date +%s%N) - start) / 1000))
    cmp -s "$folder/PassMast.arc" "$tmp/new" || fail "$command of 20,000 lines: not the expected result"
    old_kept=0 new_made=0 runs=0
    deadline=$((SECONDS + 15))
    while [ $SECONDS -lt $deadline ]; do
        cp "$tmp/old" "$folder/PassMast.arc"
        delay_us=$((RANDOM * 32768 + RANDOM))
        delay_us=$((delay_us % (run_us + run_us / 4 + 1)))
        (cd "$folder" && exec "$CORVAMEL" <"$tmp/keys" >/dev/null 2>&1) &
        pid=$!
        sleep "$(printf '0.%06d' $delay_us)"
        kill -KILL $pid 2>/dev/null || true
        wait $pid 2>/dev/null || true
        runs=$((runs + 1))
        check_master "$folder" "$command killed after ${delay_us}us"
        if cmp -s "$folder/PassMast.arc" "$tmp/old"; then old_kept=$((old_kept + 1)); else new_made=$((new_made + 1)); fi
        [ $((runs % 10)) -eq 0 ] && check_finishes "$folder" $command "$command after a kill at ${delay_us}us"
    done
    echo "$command: $runs kills over a run of ${run_us}us: $old_kept left the old file, $new_made the new one"
    total_runs=$((${total_runs:-0} + stops + runs))
done

# A result line for the README's reliability table (tools/reliability_report.sh).
[ $failures -eq 0 ] && result=pass || result=FAIL
reliability_result "$promise" maintenance/rewrite_crash_test "$total_runs" "$total_runs" "$total_runs" "$result"

[ $failures -eq 0 ] || { echo "$failures failures"; exit 1; }
echo "all passed"
