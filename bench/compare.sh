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

results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT
repetitions="${BENCH_REPETITIONS:-7}"
# The kernel levels this processor runs: what the program says it runs
# with CORVAMEL_KERNEL set to each (a level it lacks comes out lower).
top=$(env -u CORVAMEL_KERNEL "$binary" --version | sed -n 's/^kernel level: \([a-z0-9]*\).*/\1/p')
levels=()
for level in avx512 avx2 ssse3 plain; do
    ran=$(CORVAMEL_KERNEL=$level "$binary" --version | sed -n 's/^kernel level: \([a-z0-9]*\).*/\1/p')
    [ "$ran" = "$level" ] && levels+=("$level")
done
echo "== kernel: this processor runs ${top:-unknown}; the rows that depend on it are measured at ${levels[*]}"
# The in-process benchmarks whose figure depends on the kernel level, run
# again at each level below the processor's own.
level_benchmarks='BM_search_long'
bench_args=()
if [ -x "$build/bench/corvamel_bench" ]; then
    echo "== in-process benchmarks (kernel ${top:-unknown})"
    env -u CORVAMEL_KERNEL CORVAMEL_BENCH_FIXTURES="$fixtures" "$build/bench/corvamel_bench" \
        --benchmark_repetitions="$repetitions" \
        --benchmark_out="$results/top.json" --benchmark_out_format=json
    bench_args=(--bench-json "$results/top.json")
    for level in "${levels[@]:1}"; do
        echo "== in-process benchmarks at kernel $level: $level_benchmarks"
        CORVAMEL_KERNEL=$level CORVAMEL_BENCH_FIXTURES="$fixtures" "$build/bench/corvamel_bench" \
            --benchmark_filter="$level_benchmarks" --benchmark_repetitions="$repetitions" \
            --benchmark_out="$results/$level.json" --benchmark_out_format=json
        bench_args+=(--level-json "$level=$results/$level.json")
    done
fi

echo "== whole processes"
readme_args=()
[ "${NO_README:-0}" = 1 ] && readme_args=(--no-readme)
env -u CORVAMEL_KERNEL python3 "$root/bench/compare.py" "$binary" --tools "$build/bench" --fixtures "$fixtures" \
    --repetitions "$repetitions" "${bench_args[@]}" "${readme_args[@]}"
