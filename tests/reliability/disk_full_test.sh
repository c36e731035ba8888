#!/bin/bash
# Full disks and failing writes under the real binary. Each writer (the
# add's append, the selection, the personal file's append, the copies of
# BACKUP and of the personal file's backup, the rewrites of SORT and CLEAN)
# meets: a small tmpfs filled so that 0 bytes, half the bytes it needs, or
# all but the last byte fit (as root); a file size limit (prlimit --fsize)
# at the same three points; and ENOSPC or EIO injected at each of its write,
# fsync, close and rename calls in turn (strace). A writer that fails stops with "Disk full" (or the
# matching message of the file errors) and exit code 255, a copy reports
# "Backup Failed" or "Proceedure Abortred", and every file is as it was.
source "$SOURCE_DIR/tests/reliability/lib.sh"
rel_begin "A full disk or a failed write stops with \"Disk full\" (exit 255) and leaves every file as it was"
export CORVAMEL_PRINTER=/dev/null
tracked=(PassMast.arc Selected.dat PerPass.dat Passmast.bak Passmast.Old perpass.bak)

# setup DIR PAD: the data files; PAD blanks lengthen the master and personal
# files so that an append's bytes end where the test wants them.
setup() {
    mkdir -p "$1" && rm -rf "${1:?}"/* "$1"/.[!.]* 2>/dev/null
    { printf 'ALPHA\r\n%*s\r\n' "$2" ''; } > "$1/PassMast.arc"
    printf '"OLDPICK"\r\n' > "$1/Selected.dat"
    { printf '"one","First"\r\n"%*s","pad"\r\n' "$2" ''; } > "$1/PerPass.dat"
    printf 'BAK1\r\n' > "$1/Passmast.bak"
    chmod 0600 "$1"/*
}
# The data files only: the filler is the test's, and a work file that a
# failed rewrite leaves behind is emptied by the next one, never read.
files_of() { snapshot "$1" | grep -v -e '^filler' -e '^Sorted.Tmp' -e '^Passmast.tmp'; }

# step name | keys | bytes it adds to its file | what a failure shows | the files it changes, in order
steps=(
    "add| 4\rnewpw\ryEND\r7\ry|7|fatal|PassMast.arc"
    "select| 3\rapick\r7\ry|8|fatal|Selected.dat"
    "personal| 5\rc2yyBank\rye47\ry|16|fatal|PerPass.dat"
    "backup| BACKUP\r7\ry|0|Backup Failed|Passmast.Old Passmast.bak"
    "delete personal| 5\rc3y47\ry|0|Proceedure Abortred|perpass.bak PerPass.dat"
    "sort| SORT\r7\ry|0|fatal|PassMast.arc"
    "clean| CLEAN\rY\r7\ry|0|fatal|PassMast.arc"
)

# failed NAME SHOWS WHAT BEFORE [AFTER]: the run failed the way the step
# fails, and the step's changes stopped short of the failed one (none for a
# single file). With AFTER (a close failed after every byte was written) the
# whole step may be done too.
failed() {
    local name=$1 shows=$2 what=$3 before=$4 after=${5:-}
    if [ "$shows" = fatal ]; then
        expect_exit 255 "$name, $what"
        case "$(fatal_message)" in
            "Disk full"|"Device I/O error") ;;
            *) fail "$name, $what: message '$(fatal_message)'" ;;
        esac
    else
        expect_exit 0 "$name, $what"
        grep -q "$shows" "$REL_WORK/screens.txt" || fail "$name, $what: no \"$shows\""
    fi
    local now k
    now=$(files_of "$dir")
    REL_FILES=$((REL_FILES + ${#tracked[@]}))
    [ -n "$after" ] && [ "$now" = "$after" ] && return 0
    k=$(applied "$before" "${full_after:-$before}" "$now" "$changes")
    local -a order=($changes)
    [ "$k" -ge 0 ] && [ "$k" -lt "${#order[@]}" ] ||
        { diff <(echo "$before") <(echo "$now"); fail "$name, $what: files changed"; }
}

# ---- a small tmpfs, full to the last page (root only)
disk=$REL_WORK/disk && mkdir -p "$disk"
if [ "$(id -u)" = 0 ] && mount -t tmpfs -o size=256k,nr_inodes=64 tmpfs "$disk" 2>/dev/null; then
    rel_cleanup "umount '$disk'"
    for step in "${steps[@]}"; do
        IFS='|' read -r name keys adds shows changes <<< "$step"
        for fit in 0 half all_but_last; do
            case $fit in 0) room=0 ;; half) room=$((adds / 2)) ;; all_but_last) room=$((adds - 1)) ;; esac
            [ "$adds" -eq 0 ] && [ "$fit" != 0 ] && continue  # a copy needs whole new pages
            dir=$disk
            # The master and the personal file end $room bytes before a page boundary.
            setup "$dir" 4000
            pad=$((4000 + 4096 - room - $(stat -c %s "$dir/PassMast.arc") % 4096))
            [ "$name" = personal ] && pad=$((4000 + 4096 - room - $(stat -c %s "$dir/PerPass.dat") % 4096))
            setup "$dir" $((pad % 4096 + 4096))
            setup "$REL_WORK/new" $((pad % 4096 + 4096))
            run_in "$REL_WORK/new" "$keys"
            full_after=$(files_of "$REL_WORK/new")
            dd if=/dev/zero of="$dir/filler" bs=4096 2>/dev/null
            before=$(files_of "$dir")
            run_in "$dir" "$keys"
            REL_FAULTS=$((REL_FAULTS + 1))
            failed "$name" "$shows" "tmpfs with room for $room of $adds bytes" "$before"
        done
    done
    umount "$disk"
else
    echo "note: not root or no tmpfs; the full-disk cases are left out"
fi

# ---- a file size limit at the same three points
for step in "${steps[@]}"; do
    IFS='|' read -r name keys adds shows changes <<< "$step"
    dir=$REL_WORK/limit
    for fit in 0 half all_but_last; do
        setup "$dir" 10
        case $name in
            add) base=$(stat -c %s "$dir/PassMast.arc") ;;
            personal) base=$(stat -c %s "$dir/PerPass.dat") ;;
            *) base=0 adds=6 ;;  # a new file: the smallest one copied has 6 bytes
        esac
        case $fit in 0) room=0 ;; half) room=$((adds / 2)) ;; all_but_last) room=$((adds - 1)) ;; esac
        setup "$REL_WORK/new" 10
        run_in "$REL_WORK/new" "$keys"
        full_after=$(files_of "$REL_WORK/new")
        before=$(files_of "$dir")
        printf "$keys" > "$REL_WORK/keys"
        # The transcript and the report go through pipes: the limit is for the program's files.
        # Both pipes are parts of the pipeline, so their files are complete when it returns.
        (cd "$dir" && { prlimit --fsize=$((base + room)) "$CORVAMEL" < "$REL_WORK/keys" 2>&3 3>&- \
            | cat > "$REL_WORK/screens.txt"; exit "${PIPESTATUS[0]}"; } 3>&1 | cat > "$REL_WORK/errors.txt"
            exit "${PIPESTATUS[0]}")
        RC=$?
        REL_RUNS=$((REL_RUNS + 1)) REL_FAULTS=$((REL_FAULTS + 1))
        failed "$name" "$shows" "a size limit $room bytes past $base" "$before"
    done
done

# ---- ENOSPC and EIO at each write, fsync, close and rename of the step
if command -v strace >/dev/null && strace -qq -o /dev/null true 2>/dev/null; then
    for step in "${steps[@]}"; do
        IFS='|' read -r name keys adds shows changes <<< "$step"
        dir=$REL_WORK/inject
        setup "$REL_WORK/new" 10
        run_in "$REL_WORK/new" "$keys"
        expect_exit 0 "$name without a fault"
        after=$(files_of "$REL_WORK/new")
        full_after=$after
        printf "$keys" > "$REL_WORK/step.keys"
        setup "$dir" 10
        (cd "$dir" && strace -f -qq -c -U calls -o "$REL_WORK/counts" -e trace=write,fsync,close,rename \
            "$CORVAMEL" < "$REL_WORK/step.keys" > /dev/null 2>&1)
        for call in write fsync close rename; do
            total=$(awk -v c="$call" '$2 == c { print $1 }' "$REL_WORK/counts")
            for error in ENOSPC EIO; do
                for ((n = 1; n <= ${total:-0}; n++)); do
                    setup "$dir" 10
                    before=$(files_of "$dir")
                    # -y names each call's file, to tell the data files from the screen.
                    (cd "$dir" && strace -f -qq -y -o "$REL_WORK/trace" -e trace="$call" \
                        -e inject="$call":error=$error:when=$n \
                        "$CORVAMEL" < "$REL_WORK/step.keys" > "$REL_WORK/screens.txt" 2> "$REL_WORK/errors.txt")
                    RC=$?
                    REL_RUNS=$((REL_RUNS + 1))
                    hit=$(grep -m1 "(INJECTED)" "$REL_WORK/trace" || true)
                    now=$(files_of "$dir")
                    case "$hit" in
                        *"$dir"/*|*'"./'*) ;;    # one of the program's files (by descriptor or by name)
                        *) [ "$now" = "$before" ] || [ "$now" = "$after" ] ||
                               fail "$name, $error at $call #$n (not a data file): files neither old nor new"
                           continue ;;
                    esac
                    REL_FAULTS=$((REL_FAULTS + 1))
                    if [ "$RC" -eq 0 ] && [ "$now" = "$after" ]; then
                        # A failed close of a file that was only read changes nothing.
                        case "$hit" in *" close("*) continue ;; esac
                        [ "$shows" = fatal ] && fail "$name, $error at $call #$n reported success: $hit"
                    fi
                    done_too=
                    [ "$call" = close ] && done_too=$after
                    failed "$name" "$shows" "$error at $call #$n ($hit)" "$before" "$done_too"
                done
            done
        done
    done
else
    echo "note: no strace; the injected errors are left out"
fi
rel_pass
