#!/usr/bin/env bash
# Writes the reliability table of README.md (between the reliability
# markers) from one run of its own, made here, of every test behind it:
#   1. the reliability tests of the normal build (ctest -L reliability in build/);
#   2. the whole suite under AddressSanitizer and UBSan (make test-sanitize);
#   3. each fuzz target for FUZZ_SECONDS, 30 by default (make fuzz).
# The result lines of earlier runs are removed first, and every line of this
# run carries its run's mark (RELIABILITY_RUN): a line without it is never
# read. A test that skips itself shows as skipped, with its reason; fuzzing
# without clang 16 shows as skipped too. The table is dated by the commit it
# ran on. A stage that fails still has its rows written (as FAIL), and the
# script then exits 1.
# Usage: tools/reliability_report.sh [README]   (make reliability-report)
set -uo pipefail
cd "$(dirname "$0")/.."
readme=${1:-README.md}
jobs=${JOBS:-$(nproc)}
fuzz_seconds=${FUZZ_SECONDS:-30}
grep -q '<!-- reliability:begin -->' "$readme" || { echo "$readme has no reliability markers" >&2; exit 1; }

export RELIABILITY_RUN="run-$(date +%s)-$$"
rm -rf build/reliability-results build-sanitize/reliability-results
rm -f build-fuzz/fuzz/work/*/result.tsv
status=0

echo "== 1. the reliability tests, normal build"
make build JOBS="$jobs" > /dev/null || { echo "make build failed" >&2; exit 1; }
(cd build && ctest -L reliability --output-on-failure -j "$jobs") || status=1

echo "== 2. the whole suite under the sanitizers"
make test-sanitize JOBS="$jobs" > /dev/null 2>&1 || status=1
tail -n 3 build-sanitize/test.log

echo "== 3. the fuzz targets, ${fuzz_seconds}s each"
fuzz_skipped=""
if ! command -v "${FUZZ_CXX:-clang++-16}" > /dev/null; then
    fuzz_skipped="${FUZZ_CXX:-clang++-16} is not installed"
else
    FUZZ_SECONDS=$fuzz_seconds make fuzz JOBS="$jobs" > /dev/null 2>&1 || status=1
fi

# Each line of this run: promise, test, runs, faults, files, result, and the
# build it ran in.
labelled() {  # labelled BUILD FILES...
    local build=$1 file
    shift
    for file in "$@"; do
        [ -f "$file" ] || continue
        awk -F '\t' -v OFS='\t' -v run="$RELIABILITY_RUN" -v build="$build" \
            '$7 == run { print $1, $2, $3, $4, $5, $6, build }' "$file"
    done
}
fuzz_lines() {
    if [ -n "$fuzz_skipped" ]; then
        local source name
        for source in fuzz/*_fuzz.cpp; do
            name=$(basename "$source" .cpp)
            printf '%s\t%s\t-\t-\t-\t%s\tfuzzing\n' \
                "Any input to ${name%_fuzz} is handled without a crash, a hang or a broken invariant" \
                "fuzz/$name" "skipped: $fuzz_skipped"
        done
    else
        labelled fuzzing build-fuzz/fuzz/work/*/result.tsv
    fi
}
results=$( { labelled normal build/reliability-results/*.tsv
             labelled sanitized build-sanitize/reliability-results/*.tsv
             fuzz_lines; } | sort -t $'\t' -k2,2 -k7,7)
[ -n "$results" ] || { echo "this run left no result lines" >&2; exit 1; }

commit=$(git rev-parse --short HEAD)
commit_date=$(git show -s --format=%cs HEAD)
changes=""
[ -z "$(git status --porcelain --untracked-files=no)" ] || changes=", with changes not yet committed"
table=$(
    echo "<!-- reliability:begin -->"
    echo "### Reliability"
    echo
    echo "The suite in \`tests/reliability/\` drives the real binary through kills at every"
    echo "system call of each writer, full disks and failing writes, hostile files, names,"
    echo "keys and signals; \`make test-sanitize\` runs every test again under"
    echo "AddressSanitizer and UBSan, and \`make fuzz\` runs the fuzz targets. This table is"
    echo "written by \`make reliability-report\` (\`tools/reliability_report.sh\`), which runs"
    echo "all three afresh and writes what that one run found; it is never edited by hand."
    echo "Run at commit $commit ($commit_date$changes)."
    echo
    echo "| Promise | Proved by | Build | Result | Runs | Faults injected | Files checked |"
    echo "|---|---|---|---|---:|---:|---:|"
    printf '%s\n' "$results" | while IFS=$'\t' read -r promise test runs faults files result build; do
        printf '| %s | `%s` | %s | %s | %s | %s | %s |\n' "$promise" "$test" "$build" "$result" "$runs" "$faults" "$files"
    done
    echo "<!-- reliability:end -->"
)
python3 - "$readme" "$table" <<'PY'
import re, sys
path, table = sys.argv[1], sys.argv[2]
text = open(path, encoding='utf-8').read()
text = re.sub(r'<!-- reliability:begin -->.*?<!-- reliability:end -->', lambda m: table, text, flags=re.S)
open(path, 'w', encoding='utf-8').write(text)
PY
echo "wrote the reliability table of $readme"
exit "$status"
