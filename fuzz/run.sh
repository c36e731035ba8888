#!/usr/bin/env bash
# Runs every fuzz target for a bounded time: run.sh BUILD_FUZZ_DIR SECONDS
# Each target starts from its committed seed corpus (fuzz/corpus/NAME) and
# works in BUILD_FUZZ_DIR/work/NAME; an input that finds a fault is kept
# there as crash-*, leak-*, timeout-* or oom-* and the run fails.
set -euo pipefail
dir=$(cd "$1" && pwd) seconds=${2:-30}
here=$(cd "$(dirname "$0")" && pwd)
symbolizer=$(command -v llvm-symbolizer-16 || command -v llvm-symbolizer || true)
[ -n "$symbolizer" ] && export ASAN_SYMBOLIZER_PATH="$symbolizer"
status=0
for target in "$dir"/*_fuzz; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus="$here/corpus/${name%_fuzz}"
  work="$dir/work/$name"
  rm -rf "$work" && mkdir -p "$work/corpus"
  cp -r "$corpus"/. "$work/corpus"/ 2>/dev/null || true
  echo "== $name for ${seconds}s"
  result=pass faults=0
  if ! "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
      -artifact_prefix="$work/" "$work/corpus" >"$work/log" 2>&1; then
    echo "FAULT in $name: input kept in $work"; grep -A 40 -m 1 'ERROR\|==ERROR\|deadly' "$work/log" | head -60
    status=1 result=FAIL faults=1
  else
    grep -E '^Done|^#[0-9]+.*DONE' "$work/log" | tail -n 1 || tail -n 1 "$work/log"
  fi
  # A result line for the README's reliability table: inputs run, faults found.
  runs=$(sed -n 's/^Done \([0-9]*\) runs.*/\1/p' "$work/log" | tail -n 1)
  [ -n "$runs" ] || runs=$(grep -o '^#[0-9]*' "$work/log" | tail -n 1 | tr -d '#')
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "Any input to ${name%_fuzz} is handled without a crash, a hang or a broken invariant (${seconds}s of fuzzing)" \
    "fuzz/$name" "${runs:-0}" "$faults" - "$result" "${RELIABILITY_RUN:--}" > "$work/result.tsv"
done
exit $status
