#!/usr/bin/env bash
# Runs every fuzz target for a bounded time: run.sh BUILD_FUZZ_DIR SECONDS
set -euo pipefail
dir=$1 seconds=${2:-30}
here=$(cd "$(dirname "$0")" && pwd)
status=0
for target in "$dir"/*_fuzz; do
  name=$(basename "$target" .cpp)
  corpus="$here/corpus/${name%_fuzz}"
  work=$(mktemp -d)
  cp -r "$corpus"/. "$work"/ 2>/dev/null || true
  echo "== $name for ${seconds}s"
  if ! "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$work/" "$work" >"$work/log" 2>&1; then
    echo "FAULT in $name: see $work"; tail -n 30 "$work/log"; status=1
  else
    tail -n 1 "$work/log"; rm -rf "$work"
  fi
done
exit $status
