# Sourced by the tests that leave a result line for the README's reliability
# table (tools/reliability_report.sh, which writes the table from the lines
# of one run of its own).
#
# reliability_result PROMISE TEST RUNS FAULTS FILES RESULT: one line in
# RELIABILITY_RESULTS (set by the build; else beside the binary), named
# after the test: the promise, the test, the runs, the faults injected, the
# files checked, the result ("pass", "FAIL" or "skipped: REASON") and the
# run the line belongs to (RELIABILITY_RUN, set by the report's run; "-"
# for a run of its own).
reliability_result() {
    local folder=${RELIABILITY_RESULTS:-$(dirname "$CORVAMEL")/reliability-results}
    mkdir -p "$folder"
    printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$1" "$2" "$3" "$4" "$5" "$6" "${RELIABILITY_RUN:--}" \
        > "$folder/${2##*/}.tsv"
}
