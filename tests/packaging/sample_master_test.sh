#!/usr/bin/env bash
# The shipped sample master file: what its generator makes, and in the
# master file's format (upper-case passwords of 2 to 16 characters, one a
# line, CR LF, no duplicates).
set -euo pipefail
sample="$SOURCE_DIR/data/PassMast.arc"
fail() { echo "FAIL: $*" >&2; exit 1; }

[ -s "$sample" ] || fail "$sample is missing or empty"

bad=$(LC_ALL=C grep -cv $'^[A-Z0-9]\\{2,16\\}\r$' "$sample" || true)
[ "$bad" = 0 ] || fail "$bad lines are not 2-16 upper-case characters ending in CR LF"
[ "$(tail -c 2 "$sample" | od -An -tx1 | tr -d ' ')" = 0d0a ] || fail "last line does not end in CR LF"

lines=$(wc -l <"$sample")
[ "$lines" -ge 2000 ] && [ "$lines" -le 32767 ] || fail "$lines records"
dups=$(LC_ALL=C sort "$sample" | uniq -d | wc -l)
[ "$dups" = 0 ] || fail "$dups duplicate records"

if command -v python3 >/dev/null 2>&1; then
    python3 "$SOURCE_DIR/tools/make_sample_master.py" --check --output "$sample" \
        || fail "the generator no longer makes the shipped file"
fi
echo "sample master file: $lines records"
