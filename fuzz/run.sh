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
  if ! "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
      -artifact_prefix="$work/" "$work/corpus" >"$work/log" 2>&1; then
    echo "FAULT in $name: input kept in $work"; grep -A 40 -m 1 'ERROR\|==ERROR\|deadly' "$work/log" | head -60
    status=1
  else
    grep -E '^Done|^#[0-9]+.*DONE' "$work/log" | tail -n 1 || tail -n 1 "$work/log"
  fi
done
exit $status
