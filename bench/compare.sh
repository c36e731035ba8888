#!/usr/bin/env bash
# Runs the benchmarks and writes the performance table into README.md:
#   bash bench/compare.sh [BINARY]        (default build-bench/corvamel)
# BINARY should be a Release build; its build folder must also hold
# bench/corvamel_bench, corvamel_make_fixtures, corvamel_return_zero and
# corvamel_run_in (configure with -DCORVAMEL_BENCH=ON; `make bench` does all
# of it). Installs hyperfine and GNU time from Debian's packages
# when they are missing. ROUNDS and RUNS set how many alternating rounds of
# how many runs each hyperfine makes; NO_README=1 only prints the table.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
binary=$(realpath "${1:-$root/build-bench/corvamel}")
build=$(dirname "$binary")
fixtures="$root/bench/fixtures"

missing=()
command -v hyperfine >/dev/null 2>&1 || missing+=(hyperfine)
[ -x /usr/bin/time ] || missing+=(time)
command -v python3 >/dev/null 2>&1 || missing+=(python3)
if [ ${#missing[@]} -gt 0 ]; then
    echo "installing ${missing[*]}"
    sudo=""
    [ "$(id -u)" = 0 ] || sudo=sudo
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null \
        || { DEBIAN_FRONTEND=noninteractive $sudo apt-get update -q </dev/null &&
             DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null; }
fi

for tool in corvamel_make_fixtures corvamel_return_zero corvamel_run_in; do
    [ -x "$build/bench/$tool" ] || { echo "$build/bench/$tool missing: build with -DCORVAMEL_BENCH=ON" >&2; exit 1; }
done
"$build/bench/corvamel_make_fixtures" "$fixtures"

results=$(mktemp --suffix=.json)
trap 'rm -f "$results"' EXIT
bench_args=()
if [ -x "$build/bench/corvamel_bench" ]; then
    echo "== in-process benchmarks"
    CORVAMEL_BENCH_FIXTURES="$fixtures" "$build/bench/corvamel_bench" \
        --benchmark_repetitions="${BENCH_REPETITIONS:-5}" --benchmark_report_aggregates_only=true \
        --benchmark_out="$results" --benchmark_out_format=json
    bench_args=(--bench-json "$results")
fi

echo "== whole processes"
readme_args=()
[ "${NO_README:-0}" = 1 ] && readme_args=(--no-readme)
python3 "$root/bench/compare.py" "$binary" --fixtures "$fixtures" "${bench_args[@]}" "${readme_args[@]}"
