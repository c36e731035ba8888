#!/bin/bash
# Hostile master files (bytes 0, end-of-file marks, every kind of line end,
# a 1 MB line, binary garbage, 32,767 and 32,768 lines) through the real
# binary: the readers (count, the listing's scan, the search's scan, the
# add's duplicate scan) leave the file as it was and never crash or hang;
# an append, the clean-up and the sort write exactly what the record rules
# give (tests/reliability/records.py is a second reading of them), every
# record whole, under the file's own mode; a file past 32,767 lines stops
# with "Overflow" and is left as it was; and the next run works.
source "$SOURCE_DIR/tests/reliability/lib.sh"
rel_begin "A hostile master file is read without a crash or a hang and rewritten whole, never cut down"

readers=' 4\rEND\r3\rl~~\r\r1\r9999\r\ry7\ry'

fresh() {  # fresh CASE DIR: the case's master file alone in DIR, mode 0640
    rm -rf "$2" && mkdir -p "$2"
    python3 "$REL_LIB/hostile_files.py" "$1" "$2/PassMast.arc"
    chmod 0640 "$2/PassMast.arc"
}

# rewritten CASE WHAT KEYS MODEL: the rewrite by KEYS gives what the model gives.
rewritten() {
    local case=$1 what=$2 keys=$3 dir=$REL_WORK/$1-$2
    fresh "$case" "$dir"
    cp "$dir/PassMast.arc" "$REL_WORK/old.arc"
    run_in "$dir" "$keys"
    expect_exit 0 "$case: $what"
    model "$4" "$REL_WORK/old.arc" "$REL_WORK/want.arc" "${@:5}"
    cmp -s "$REL_WORK/want.arc" "$dir/PassMast.arc" ||
        fail "$case: $what wrote $(stat -c %s "$dir/PassMast.arc") bytes, the rules give $(stat -c %s "$REL_WORK/want.arc")"
    [ "$(stat -c %a "$dir/PassMast.arc")" = 640 ] || fail "$case: $what changed the mode to $(stat -c %a "$dir/PassMast.arc")"
    [ "$(ls -A "$dir")" = PassMast.arc ] || fail "$case: $what left $(ls -A "$dir" | tr '\n' ' ')"
    REL_FILES=$((REL_FILES + 1))
    # The next run reads the rewritten file.
    local before
    before=$(snapshot "$dir")
    run_in "$dir" "$readers"
    expect_exit 0 "$case: reading after $what"
    same_files "$dir" "$before" "$case: reading after $what"
}

for case in $(python3 "$REL_LIB/hostile_files.py" list); do
    dir=$REL_WORK/$case
    fresh "$case" "$dir"
    before=$(snapshot "$dir")
    count=$(model count "$dir/PassMast.arc")
    if [ "$count" -gt 32767 ]; then
        for keys in "$readers" ' 4\r' ' 3\r' ' 1\r' ' CLEAN\rY\r' ' SORT\r'; do
            run_in "$dir" "$keys"
            expect_fatal Overflow "$case: keys $keys"
            # A work file may stay behind (the next rewrite empties it); the master file may not change.
            cmp -s "$dir/PassMast.arc" <(python3 "$REL_LIB/hostile_files.py" "$case" /dev/stdout) ||
                fail "$case: keys $keys changed the master file"
            REL_FILES=$((REL_FILES + 1))
        done
        continue
    fi

    run_in "$dir" "$readers"
    expect_exit 0 "$case: the readers"
    same_files "$dir" "$before" "$case: the readers"
    grep -qx "                        Ref # $count" "$REL_WORK/screens.txt" ||
        fail "$case: the add screen does not count $count records: $(grep -a 'Ref #' "$REL_WORK/screens.txt")"

    [ "$count" -lt 32767 ] && rewritten "$case" append ' 4\rzznew7\ryEND\r7\ry' append ZZNEW7
    rewritten "$case" clean ' CLEAN\rY\r7\ry' clean
    rewritten "$case" sort ' SORT\r7\ry' sort
done
rel_pass
