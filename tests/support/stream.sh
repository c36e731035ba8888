# Sourced by the tests that run the real binary in stream mode: keys from a
# file on standard input, a transcript of screens on standard output (25
# lines each, then a line holding a form feed).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# run_keys KEYS [VAR=value...]: writes KEYS (printf escapes: \r is Enter,
# \033 Esc) to the file keys and runs the binary on it.
run_keys() {
    printf "$1" > keys
    shift
    run_keys_file "$@"
}
# run_keys_file [VAR=value...]: the binary in the current folder, on the file
# keys, with the settings added to its environment; a run that outlives a
# minute is stopped. Sets rc; the screens are in screens.txt, standard error
# in errors.txt.
run_keys_file() {
    env "$@" timeout 60 "$CORVAMEL" < keys > screens.txt 2> errors.txt
    rc=$?
}
# expect_rc CODE [WHAT]: the last run ended with CODE; otherwise the test
# fails, showing standard error and the end of the transcript.
expect_rc() {
    [ "$rc" -eq "$1" ] || { cat errors.txt; tail -30 screens.txt; fail "${2:+$2: }exit code $rc, want $1"; }
}

# screen N: the Nth screen of the transcript (1-based), without its form feed line.
screen() { awk -v n="$1" 'BEGIN { RS = "\f\n"; ORS = "" } NR == n { print }' screens.txt; }
screen_count() { grep -c $'^\f$' screens.txt; }
# screen_with TEXT: the first screen of the transcript that holds TEXT.
screen_with() { awk -v RS='\f\n' -v text="$1" 'index($0, text) { printf "%s", $0; exit }' screens.txt; }

# expect_private FILE: the program made FILE readable and writable by its owner only.
expect_private() { [ "$(stat -c %a "$1")" = 600 ] || fail "$1 mode $(stat -c %a "$1")"; }
