#!/usr/bin/env bash
# Runs the benchmarks and writes the performance table into README.md:
#   bash bench/compare.sh [BUILD]        (default build-bench)
# BUILD is a Release build folder configured with -DCORVAMEL_BENCH=ON (`make
# bench` makes it): it holds the program (corvamel) and bench/
# corvamel_bench, corvamel_make_fixtures and corvamel_run_in. Installs
# hyperfine and GNU time from Debian's packages when they are missing.
# ROUNDS and RUNS set how many alternating rounds of how many runs each
# hyperfine makes, BENCH_REPETITIONS the repetitions of each in-process
# benchmark; NO_README=1 only prints the table.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build-bench}")
binary="$build/corvamel"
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

[ -x "$binary" ] || { echo "$binary missing: build the program in $build" >&2; exit 1; }
for tool in corvamel_make_fixtures corvamel_run_in; do
    [ -x "$build/bench/$tool" ] || { echo "$build/bench/$tool missing: build with -DCORVAMEL_BENCH=ON" >&2; exit 1; }
done
"$build/bench/corvamel_make_fixtures" "$fixtures"

results=$(mktemp --suffix=.json)
trap 'rm -f "$results"' EXIT
repetitions="${BENCH_REPETITIONS:-7}"
bench_args=()
if [ -x "$build/bench/corvamel_bench" ]; then
    echo "== in-process benchmarks"
    CORVAMEL_BENCH_FIXTURES="$fixtures" "$build/bench/corvamel_bench" \
        --benchmark_repetitions="$repetitions" \
        --benchmark_out="$results" --benchmark_out_format=json
    bench_args=(--bench-json "$results")
fi

echo "== whole processes"
readme_args=()
[ "${NO_README:-0}" = 1 ] && readme_args=(--no-readme)
python3 "$root/bench/compare.py" "$binary" --tools "$build/bench" --fixtures "$fixtures" \
    --repetitions "$repetitions" "${bench_args[@]}" "${readme_args[@]}"
