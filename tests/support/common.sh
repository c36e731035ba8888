# Sourced (not run) by the tests of the real binary: without the binary the
# test is skipped; it works in a private folder, the current one, removed at
# the exit together with whatever the test asked to be undone.
[ -n "${corvamel_common_sh:-}" ] && return 0
corvamel_common_sh=1

[ -x "${CORVAMEL:-}" ] || { echo "CORVAMEL not set"; exit 77; }
SOURCE_DIR=${SOURCE_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}

work=$(mktemp -d)
exit_steps=()
# at_exit COMMAND: COMMAND is run at the exit, before the folder is removed;
# the last one asked for runs first.
at_exit() { exit_steps=("$1" "${exit_steps[@]}"); }
run_exit_steps() {
    local step
    for step in "${exit_steps[@]}"; do eval "$step"; done
    cd / && rm -rf "$work"
}
trap run_exit_steps EXIT
cd "$work" || exit 1

fail() { echo "FAIL: $*"; exit 1; }
