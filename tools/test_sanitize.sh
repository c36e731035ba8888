#!/usr/bin/env bash
# make test-sanitize: every test against the AddressSanitizer/UBSan build.
# Reports go to files, so a fault is seen even in a test that does not look
# at the exit code (a tmux pane, a killed child); any report fails the run.
# Leaves a result line for the README's reliability table.
set -uo pipefail
cd "$(dirname "$0")/.."
build=build-sanitize
logs=$PWD/$build/sanitizer-logs
rm -rf "$logs" "$build/reliability-results" && mkdir -p "$logs" "$build/reliability-results"
export ASAN_OPTIONS="log_path=$logs/asan:detect_stack_use_after_return=1:strict_string_checks=1"
export UBSAN_OPTIONS="log_path=$logs/ubsan:print_stacktrace=1"
make test BUILD=$build CMAKE_FLAGS="-DCORVAMEL_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug" JOBS="${JOBS:-$(nproc)}" 2>&1 |
    tee "$build/test.log"
status=${PIPESTATUS[0]}
# A report says ERROR or "runtime error". A leak check started under ptrace
# (a test running the program under strace) only says it cannot run, and a
# process killed on purpose may leave an empty log: neither is a finding.
reports=$(grep -l -E 'ERROR:|runtime error' "$logs"/* 2>/dev/null | wc -l)
if [ "$reports" -gt 0 ]; then
    echo "Sanitizer reports:"; grep -l -E 'ERROR:|runtime error' "$logs"/* | xargs tail -n +1
    status=1
fi
tests=$(sed -n 's/.*tests passed, [0-9]* tests failed out of \([0-9]*\).*/\1/p' "$build/test.log" | tail -n 1)
result=pass
[ "$status" -eq 0 ] || result=FAIL
printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "No memory error, leak or undefined behaviour in any test of the suite" \
    "make test-sanitize" "${tests:-0} tests" "$reports reports" - "$result" "${RELIABILITY_RUN:--}" \
    > "$build/reliability-results/sanitize.tsv"
exit "$status"
