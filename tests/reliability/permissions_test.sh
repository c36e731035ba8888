#!/bin/bash
# With umask 022 every file the program creates is private (mode 0600): the
# selection, the personal file, the printer file, the master backups, the
# personal backup and a master file brought back by a restore. A file that
# is replaced or appended to keeps the mode it had.
source "$SOURCE_DIR/tests/reliability/lib.sh"
rel_begin "Every file the program creates is mode 0600 under umask 022; a replaced file keeps its mode"
umask 022
export CORVAMEL_PRINTER=$REL_WORK/data/printer.out
dir=$REL_WORK/data && mkdir -p "$dir"
printf 'ALPHA\r\nBETA\r\n' > "$dir/PassMast.arc" && chmod 0640 "$dir/PassMast.arc"

# modes NAME=MODE...: each file exists with that mode.
modes() {
    local pair name want have
    for pair in "$@"; do
        name=${pair%=*} want=${pair#*=}
        [ -f "$dir/$name" ] || fail "$name was not made (folder: $(ls -A "$dir" | tr '\n' ' '))"
        have=$(stat -c %a "$dir/$name")
        [ "$have" = "$want" ] || fail "$name has mode $have, wanted $want"
        REL_FILES=$((REL_FILES + 1))
    done
}

# A selection at the end of the listing; a pair for the personal file with
# its sheet printed; two backups (the second one makes the older backup);
# the personal file deleted, which makes its backup; a password added.
run_in "$dir" ' 3\rapick\r5\rc2yyBank\ryp4BACKUP\rBACKUP\r5\rc3y44gamma\ryEND\r7\ry'
expect_exit 0 "the first session"
modes Selected.dat=600 printer.out=600 Passmast.bak=600 Passmast.Old=600 perpass.bak=600 PassMast.arc=640
run_in "$dir" ' 5\rc2yyMail\rye47\ry'
expect_exit 0 "a new personal file"
modes PerPass.dat=600

# A restore with no master file makes one from the backup.
rm "$dir/PassMast.arc"
run_in "$dir" ' RESTORE\r7\ry'
expect_exit 0 "the restore"
modes PassMast.arc=600

# Files that exist keep their modes when they are replaced or appended to.
chmod 0644 "$dir/Selected.dat"; chmod 0640 "$dir/Passmast.bak" "$dir/PerPass.dat" "$dir/perpass.bak"
chmod 0604 "$dir/Passmast.Old" "$dir/printer.out"; chmod 0660 "$dir/PassMast.arc"
run_in "$dir" ' 3\raanother\r5\rc2yyShop\ryp4BACKUP\rRESTORE\r4delta\ryEND\r5\rc3y47\ry'
expect_exit 0 "the second session"
modes Selected.dat=644 printer.out=604 Passmast.bak=640 Passmast.Old=604 perpass.bak=640 PassMast.arc=660
grep -q 'Shop' "$dir/perpass.bak" || fail "the personal backup was not replaced"
grep -q 'another' "$dir/Selected.dat" || fail "the selection was not replaced"
[ -z "$(find "$dir" -name '.*')" ] || fail "temporary files were left: $(find "$dir" -name '.*')"
rel_pass
