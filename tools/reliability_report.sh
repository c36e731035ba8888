#!/usr/bin/env bash
# Writes the reliability table of README.md (between the reliability
# markers) from the result lines the tests leave behind:
#   build/reliability-results/*.tsv          the reliability tests (make test)
#   build-sanitize/reliability-results/*.tsv the sanitizer run (make test-sanitize)
#   build-fuzz/fuzz/work/*/result.tsv        the fuzz targets (make fuzz)
# Each line: promise, test, runs, faults injected, files checked, result.
# Usage: tools/reliability_report.sh [README]   (run after the tests)
set -euo pipefail
cd "$(dirname "$0")/.."
readme=${1:-README.md}
# Each result line, with the build it ran in as a last field.
labelled() {  # labelled LABEL FILES...
    local label=$1 file
    shift
    for file in "$@"; do [ -f "$file" ] && sed "s/\$/\t$label/" "$file"; done
}
results=$( { labelled "normal" build/reliability-results/*.tsv
             labelled "sanitized" build-sanitize/reliability-results/*.tsv
             labelled "fuzzing" build-fuzz/fuzz/work/*/result.tsv; } | sort -t $'\t' -k2,2 -k7,7 || true)
[ -n "$results" ] || { echo "no results: run make test (and make test-sanitize, make fuzz) first" >&2; exit 1; }
grep -q '<!-- reliability:begin -->' "$readme" || { echo "$readme has no reliability markers" >&2; exit 1; }

table=$(
    echo "<!-- reliability:begin -->"
    echo "### Reliability"
    echo
    echo "The suite in \`tests/reliability/\` drives the real binary through kills at every"
    echo "system call of each writer, full disks and failing writes, hostile files, names,"
    echo "keys and signals; \`make test-sanitize\` runs every test again under"
    echo "AddressSanitizer and UBSan, and \`make fuzz\` runs the fuzz targets. This table is"
    echo "written by \`tools/reliability_report.sh\` from the result lines the tests leave"
    echo "behind (latest run); it is never edited by hand."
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
