#!/usr/bin/env bash
# The command line: --help and --version answer and exit 0 (1 with a
# message when standard output cannot take the answer); anything else is a
# usage error with exit code 2 that starts nothing, reported in one line
# that names the unwanted argument and points to --help. --help says how to
# start (the command that copies the sample master file, for the program of
# a build folder this tree's) and how to leave.
set -uo pipefail
fail() { echo "FAIL: $*" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/run"
cd "$tmp/run"

out=$("$CORVAMEL" --help </dev/null); rc=$?
[ $rc = 0 ] || fail "--help exit code $rc"
grep -q '^Usage: corvamel' <<<"$out" || fail "--help printed: $out"
grep -qxF "    install -m 600 $SOURCE_DIR/data/PassMast.arc ." <<<"$out" || fail "--help names no sample: $out"
grep -qx 'Leave it with item 7 of the main menu and Y (or Ctrl+C at a typed answer).' <<<"$out" ||
    fail "--help does not say how to leave: $out"

out=$("$CORVAMEL" --version </dev/null); rc=$?
[ $rc = 0 ] || fail "--version exit code $rc"
grep -Eq '^corvamel [0-9]+\.[0-9]+\.[0-9]+$' <<<"$out" || fail "--version printed: $out"
# The kernel level that runs: the processor's, or lower as CORVAMEL_KERNEL
# says (plain is every processor's; a word it does not know is plain too).
grep -Eq '^kernel level: (avx512|avx2|ssse3|plain)$' <<<"$(env -u CORVAMEL_KERNEL "$CORVAMEL" --version)" ||
    fail "--version names no kernel level: $out"
for value in plain PLAIN sse2; do
    out=$(CORVAMEL_KERNEL=$value "$CORVAMEL" --version </dev/null)
    grep -Eq '^kernel level: plain( \(the processor runs [a-z0-9]+\))?$' <<<"$out" ||
        fail "CORVAMEL_KERNEL=$value: --version printed: $out"
done

# ARGUMENTS|THE ONE TO BLAME
for case in "-x|-x" "PassMast.arc|PassMast.arc" "--help extra|extra" "--version --help|--help" \
            "--versio|--versio" "|"; do
    args=${case%|*} blamed=${case#*|}
    set -- $args
    [ $# -gt 0 ] || set -- ""
    "$CORVAMEL" "$@" </dev/null >"$tmp/out.txt" 2>"$tmp/err.txt"; rc=$?
    [ $rc = 2 ] || fail "'$args': exit code $rc, want 2"
    [ "$(cat "$tmp/err.txt")" = "corvamel: unexpected argument '$blamed' (see corvamel --help)" ] ||
        fail "'$args': standard error: $(cat "$tmp/err.txt")"
    [ ! -s "$tmp/out.txt" ] || fail "'$args': wrote to standard output"
done

# An answer that cannot be written is not a success.
for option in --help --version; do
    "$CORVAMEL" "$option" </dev/null >/dev/full 2>"$tmp/err.txt"; rc=$?
    [ $rc = 1 ] || fail "$option into a full device: exit code $rc, want 1"
    [ "$(cat "$tmp/err.txt")" = "corvamel: cannot write to standard output: No space left on device" ] ||
        fail "$option into a full device: standard error: $(cat "$tmp/err.txt")"
done
[ -z "$(ls -A)" ] || fail "a usage error left files: $(ls -A)"
echo "command line: ok"
