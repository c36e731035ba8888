#!/bin/bash
# No copy of the passwords is left behind, and none can be dumped: a run
# ended by SIGTERM, SIGHUP, SIGINT or SIGQUIT in the middle of a copy or a
# rewrite (stopped by strace as the copy or the work file is synced, or as
# any file is opened, the one that makes the copy included) removes its
# temporary copy before it dies; the copy of a run killed there
# (SIGKILL, which cannot be caught) is removed by the next run that changes
# a file, and not by one that only reads; the process has no core dump limit
# above 0 and is not dumpable.
source "$SOURCE_DIR/tests/reliability/lib.sh"
rel_begin "Temporary copies of passwords removed on SIGTERM, SIGHUP, SIGINT and SIGQUIT wherever they come, stale ones at the next change; no core dumps"
export CORVAMEL_PRINTER=/dev/null

setup() {  # setup DIR
    rm -rf "$1" && mkdir -p "$1"
    printf 'delta\r\nalpha\r\ncharlie\r\n' > "$1/PassMast.arc"
    printf 'BAK1\r\n' > "$1/Passmast.bak"
    printf 'OLD1\r\n' > "$1/Passmast.Old"
    chmod 0600 "$1"/*
}
# Temporary copies in DIR: the hidden files of a replace and the work files.
leftovers() { (cd "$1" && ls -A | grep -e '^\.' -e '^Sorted\.Tmp$' -e '^Passmast\.tmp$'); }

# ---- the process cannot be dumped (run as another user where root can, so
# that its /proc files show it: those of a process that may not be dumped
# belong to root)
dir=$REL_WORK/dump && setup "$dir"
mkfifo "$REL_WORK/input"
as_user=()
[ "$(id -u)" = 0 ] && command -v setpriv >/dev/null && as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
(cd "$dir" && exec "${as_user[@]}" "$CORVAMEL" < "$REL_WORK/input" > /dev/null 2>&1) &
program=$!
exec 3> "$REL_WORK/input"
for i in $(seq 1 300); do
    [ "$(cat "/proc/$program/comm" 2>/dev/null)" = corvamel ] && break
    sleep 0.01
done
[ "$(cat "/proc/$program/comm" 2>/dev/null)" = corvamel ] || fail "the program did not start"
sleep 0.2  # past its first instructions
limits=$(grep '^Max core file size' "/proc/$program/limits")
[ "$(awk '{print $5, $6}' <<< "$limits")" = "0 0" ] || fail "core dump limit: $limits"
if [ ${#as_user[@]} -gt 0 ]; then
    [ "$(awk '/^Uid:/ {print $2}' "/proc/$program/status")" = 65534 ] || fail "not run as another user"
    [ "$(stat -c %u "/proc/$program/status")" = 0 ] || fail "the process is dumpable"
else
    echo "note: not root here; the process's dumpability is not seen"
fi
exec 3>&-
wait "$program"
REL_RUNS=$((REL_RUNS + 1))

command -v strace >/dev/null && strace -qq -o /dev/null true 2>/dev/null || skip "strace cannot trace here"
# step | keys | the files it would have changed
steps=(
    "backup| BACKUP\r7\ry|Passmast.Old Passmast.bak"
    "restore| RESTORE\r7\ry|PassMast.arc Passmast.bak"
    "sort| SORT\r7\ry|PassMast.arc"
)

# ---- a signal at the sync of the first copy or the work file: no copy left
for step in "${steps[@]}"; do
    IFS='|' read -r name keys changes <<< "$step"
    printf "$keys" > "$REL_WORK/keys"
    for signal in TERM HUP INT QUIT; do
        dir=$REL_WORK/signal && setup "$dir"
        before=$(snapshot "$dir")
        rc=$(cd "$dir" && { strace -f -qq -o /dev/null -e trace=fsync -e inject=fsync:signal=$signal:when=1 \
            "$CORVAMEL" < "$REL_WORK/keys" > "$REL_WORK/screens.txt" 2>&1; echo $?; } 2>/dev/null)
        REL_RUNS=$((REL_RUNS + 1)) REL_FAULTS=$((REL_FAULTS + 1))
        [ "$rc" -eq $((128 + $(kill -l $signal))) ] || fail "$name, SIG$signal at the sync: exit code $rc"
        [ -z "$(leftovers "$dir")" ] || fail "$name, SIG$signal at the sync: left $(leftovers "$dir")"
        same_files "$dir" "$before" "$name, SIG$signal at the sync"
    done
done

# ---- a signal as each file is opened (strace delivers it as the call
# returns): the copy just made is already registered, and goes
for step in "${steps[@]}" "select| 3\rapick\r7\ry|Selected.dat" "clean| CLEAN\rY\r7\ry|PassMast.arc"; do
    IFS='|' read -r name keys changes <<< "$step"
    printf "$keys" > "$REL_WORK/keys"
    dir=$REL_WORK/count && setup "$dir"
    (cd "$dir" && strace -f -qq -c -U calls -o "$REL_WORK/counts" -e trace=openat \
        "$CORVAMEL" < "$REL_WORK/keys" > /dev/null 2>&1)
    total=$(awk '$2 == "openat" { print $1 }' "$REL_WORK/counts")
    for ((n = 1; n <= ${total:-0}; n++)); do
        dir=$REL_WORK/opened && setup "$dir"
        rc=$(cd "$dir" && { strace -f -qq -o /dev/null -e trace=openat -e inject=openat:signal=TERM:when=$n \
            "$CORVAMEL" < "$REL_WORK/keys" > /dev/null 2>&1; echo $?; } 2>/dev/null)
        REL_RUNS=$((REL_RUNS + 1)) REL_FAULTS=$((REL_FAULTS + 1)) REL_FILES=$((REL_FILES + 1))
        [ "$rc" -eq 143 ] || fail "$name, SIGTERM at open #$n: exit code $rc"
        [ -z "$(leftovers "$dir")" ] || fail "$name, SIGTERM at open #$n: left $(leftovers "$dir")"
    done
done

# ---- killed there: the copy stays, a reading run leaves it, the next change removes it
for step in "${steps[@]}"; do
    IFS='|' read -r name keys changes <<< "$step"
    printf "$keys" > "$REL_WORK/keys"
    dir=$REL_WORK/kill && setup "$dir"
    (cd "$dir" && strace -f -qq -o /dev/null -e trace=fsync -e inject=fsync:signal=KILL:when=1 \
        "$CORVAMEL" < "$REL_WORK/keys" > /dev/null 2>&1) 2>/dev/null
    REL_RUNS=$((REL_RUNS + 1)) REL_FAULTS=$((REL_FAULTS + 1))
    left=$(leftovers "$dir")
    [ -n "$left" ] || fail "$name, killed at the sync: no temporary copy to be found"
    run_in "$dir" ' 3\ra\r7\ry'
    expect_exit 0 "a listing after $name was killed"
    [ "$(leftovers "$dir")" = "$left" ] || fail "a listing, which changes nothing, removed $left"
    run_in "$dir" ' 4\rnewpw\ryEND\r7\ry'
    expect_exit 0 "an add after $name was killed"
    case $name in
        sort) # A work file goes when the next rewrite makes its own.
            [ "$(leftovers "$dir")" = "$left" ] || fail "the add removed the work file"
            run_in "$dir" ' SORT\r7\ry'
            expect_exit 0 "a SORT after $name was killed" ;;
    esac
    [ -z "$(leftovers "$dir")" ] || fail "after $name was killed, the next change left $(leftovers "$dir")"
    REL_FILES=$((REL_FILES + 1))
done
rel_pass
