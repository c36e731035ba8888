#!/usr/bin/env bash
# The command line: --help and --version answer and exit 0; anything else
# is a usage error with exit code 2 that starts nothing.
set -uo pipefail
fail() { echo "FAIL: $*" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/run"
cd "$tmp/run"

out=$("$CORVAMEL" --help </dev/null); rc=$?
[ $rc = 0 ] || fail "--help exit code $rc"
grep -q '^Usage: corvamel' <<<"$out" || fail "--help printed: $out"

out=$("$CORVAMEL" --version </dev/null); rc=$?
[ $rc = 0 ] || fail "--version exit code $rc"
grep -Eq '^corvamel [0-9]+\.[0-9]+\.[0-9]+$' <<<"$out" || fail "--version printed: $out"

for args in "-x" "PassMast.arc" "--help extra" "--versio" ""; do
    set -- $args
    [ $# -gt 0 ] || set -- ""
    "$CORVAMEL" "$@" </dev/null >"$tmp/out.txt" 2>"$tmp/err.txt"; rc=$?
    [ $rc = 2 ] || fail "'$args': exit code $rc, want 2"
    [ -s "$tmp/err.txt" ] || fail "'$args': no message on standard error"
    [ ! -s "$tmp/out.txt" ] || fail "'$args': wrote to standard output"
done
[ -z "$(ls -A)" ] || fail "a usage error left files: $(ls -A)"
echo "command line: ok"
