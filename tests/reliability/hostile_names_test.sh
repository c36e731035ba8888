#!/bin/bash
# Hostile names in the program's folder: a master file that is a folder, a
# dangling symbolic link in place of a data file, two names that differ only
# in letter case, a read-only (0444) master file while running as root and
# an immutable one. Every function stops with its file error (exit code 255)
# or works, and no file changes that it was not asked to change; nothing is
# ever created through a link.
source "$SOURCE_DIR/tests/reliability/lib.sh"
rel_begin "A master file that is a folder, a dangling link, twin names or a read-only file never changes or crashes"

# Every function that opens the master file, one run each.
master_keys=(' 4\r' ' 3\ra' ' 1\r9999\r\ry' ' 2\r' ' CLEAN\rY\r' ' SORT\r' ' BACKUP\r7\ry')

# stops_with MESSAGE DIR WHAT: every function stops with MESSAGE and the folder stays as it was.
stops_with() {
    local message=$1 dir=$2 what=$3 before keys
    before=$(snapshot "$dir")
    for keys in "${master_keys[@]}"; do
        run_in "$dir" "$keys"
        if [ "$keys" = ' BACKUP\r7\ry' ]; then
            # The copy reports its failure on the screen and the run goes on.
            [ "$RC" -eq 255 ] || [ "$RC" -eq 0 ] || fail "$what: backup exit code $RC"
        else
            expect_fatal "$message" "$what, keys $keys"
        fi
        same_files "$dir" "$before" "$what, keys $keys"
    done
}

# ---- the master file is a folder
dir=$REL_WORK/folder && mkdir -p "$dir/PassMast.arc" && echo inside > "$dir/PassMast.arc/ALPHA"
stops_with "Path/File access error" "$dir" "a folder as the master file"
[ "$(cat "$dir/PassMast.arc/ALPHA")" = inside ] || fail "the folder's content changed"

# ---- dangling links: nothing is created where they point
dir=$REL_WORK/links && mkdir -p "$dir" "$REL_WORK/elsewhere"
ln -s "$REL_WORK/elsewhere/master" "$dir/PassMast.arc"
stops_with "File not found" "$dir" "a dangling link as the master file"
[ ! -e "$REL_WORK/elsewhere/master" ] || fail "a file was created through the master file's link"

rm "$dir/PassMast.arc" && printf 'ALPHA\r\n' > "$dir/PassMast.arc"
ln -s "$REL_WORK/elsewhere/selected" "$dir/Selected.dat"
ln -s "$REL_WORK/elsewhere/personal" "$dir/PerPass.dat"
# A selection at the end of the listing, then a pair for the personal file.
run_in "$dir" ' 3\rapick\r7\ry'
expect_exit 0 "a selection over a dangling link"
[ ! -e "$REL_WORK/elsewhere/selected" ] || fail "the selection was written through the link"
[ -f "$dir/Selected.dat" ] && [ ! -L "$dir/Selected.dat" ] || fail "Selected.dat is not a file of its own"
printf '"pick"\r\n' | cmp -s - "$dir/Selected.dat" || fail "Selected.dat holds $(od -c "$dir/Selected.dat")"
REL_FILES=$((REL_FILES + 2))
CORVAMEL_PRINTER=$REL_WORK/printer.out run_in "$dir" ' 5\rc2yyBank\rye47\ry'
[ ! -e "$REL_WORK/elsewhere/personal" ] || fail "the personal file was written through the link"
[ -z "$(ls -A "$REL_WORK/elsewhere")" ] || fail "files appeared where the links point: $(ls -A "$REL_WORK/elsewhere")"
REL_FILES=$((REL_FILES + 1))

# ---- two names that differ only in letter case: every function uses the same one
dir=$REL_WORK/twins && mkdir -p "$dir"
printf 'ALPHA\r\n' > "$dir/PassMast.arc"
printf 'BETA\r\n' > "$dir/Passmast.arc"
run_in "$dir" ' 4\rgamma\ryEND\r3\ra\r1\r\rG\ryl\r7\ry'
expect_exit 0 "twin master files"
appended=$(grep -l GAMMA "$dir"/PassMast.arc "$dir"/Passmast.arc | wc -l)
[ "$appended" -eq 1 ] || fail "GAMMA was appended to $appended files"
REL_FILES=$((REL_FILES + 2))
# The listing (written form "Passmast.arc") and the search ("PassMast.Arc")
# read the file the add wrote to ("PassMast.arc").
awk -v RS='\f\n' '/List All Records in File/' "$REL_WORK/screens.txt" | grep -q GAMMA ||
    fail "the listing does not show the password just added"
grep -q '1  Password(s) Match Your Criteria' "$REL_WORK/screens.txt" ||
    fail "the search does not find the password just added"

# ---- a read-only master file, as root too: the rewrite and the add stop, the file stays
dir=$REL_WORK/readonly && mkdir -p "$dir"
printf 'b\r\n\r\na\r\n' > "$dir/PassMast.arc" && chmod 0444 "$dir/PassMast.arc"
before=$(snapshot "$dir")
for keys in ' CLEAN\rY\r' ' SORT\r' ' 4\rnew\ry'; do
    run_in "$dir" "$keys"
    expect_fatal "Path/File access error" "a read-only master file, keys $keys"
    cmp -s "$dir/PassMast.arc" <(printf 'b\r\n\r\na\r\n') || fail "a read-only master file changed (keys $keys)"
    [ "$(stat -c %a "$dir/PassMast.arc")" = 444 ] || fail "the read-only master file's mode changed"
    REL_FILES=$((REL_FILES + 1))
    rm -f "$dir/Passmast.tmp" "$dir/Sorted.Tmp"  # a work file may stay behind; the next rewrite empties it
done
run_in "$dir" "$(printf '%s' ' 3\rl~~\r\r7\ry')"
expect_exit 0 "reading a read-only master file"
same_files "$dir" "$before" "reading a read-only master file"

# ---- an immutable master file (where the file system has the attribute)
dir=$REL_WORK/immutable && mkdir -p "$dir"
printf 'b\r\n\r\na\r\n' > "$dir/PassMast.arc"
if chattr +i "$dir/PassMast.arc" 2>/dev/null; then
    rel_cleanup "chattr -i '$dir/PassMast.arc'"
    for keys in ' CLEAN\rY\r' ' SORT\r' ' 4\rnew\ry'; do
        run_in "$dir" "$keys"
        expect_fatal "Path/File access error" "an immutable master file, keys $keys"
        cmp -s "$dir/PassMast.arc" <(printf 'b\r\n\r\na\r\n') || fail "an immutable master file changed (keys $keys)"
        REL_FILES=$((REL_FILES + 1))
        rm -f "$dir/Passmast.tmp" "$dir/Sorted.Tmp"
    done
    chattr -i "$dir/PassMast.arc"
else
    echo "note: no immutable attribute here; that case is left out"
fi
rel_pass
