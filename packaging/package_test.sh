#!/usr/bin/env bash
# The Debian package as a user gets it, checked from outside:
#   - its files and their modes, and nothing else in it (binary 0755, the
#     manual page 0644 and gzip'd, the sample master file, the documents);
#   - its control fields: the run-time dependencies dpkg-shlibdeps found,
#     the spooler client recommended;
#   - installed into a scratch root (dpkg -x), the installed binary run in
#     stream mode on the installed sample master file through one search
#     and the exit; in a folder without a master file, its stop names the
#     installed sample (and so does the binary of `make install` under
#     /usr/local);
#   - the binary is hardened (packaging/check_hardening.sh);
#   - the copyright file is the machine-readable one with the MIT licence;
#   - lintian: no error and no warning, and no hardening tag at any level;
#   - `make install` installs the same files, byte for byte.
# Usage: packaging/package_test.sh PACKAGE.deb   (make deb-test)
set -euo pipefail
deb=$(realpath "$1")
source_dir=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# ---- contents and modes ----------------------------------------------------
# "mode owner path" of every entry, directories with a slash at the end.
dpkg-deb -c "$deb" | awk '{ print $1, $2, $6 }' | sort -k3 > "$work/contents"
{
    for dir in ./usr/ ./usr/bin/ ./usr/share/ ./usr/share/corvamel/ ./usr/share/doc/ \
               ./usr/share/doc/corvamel/ ./usr/share/man/ ./usr/share/man/man1/; do
        echo "drwxr-xr-x root/root $dir"
    done
    echo "-rwxr-xr-x root/root ./usr/bin/corvamel"
    for file in ./usr/share/corvamel/PassMast.arc ./usr/share/doc/corvamel/README.md \
                ./usr/share/doc/corvamel/changelog.gz ./usr/share/doc/corvamel/copyright \
                ./usr/share/man/man1/corvamel.1.gz; do
        echo "-rw-r--r-- root/root $file"
    done
} | sort -k3 > "$work/wanted"
diff "$work/wanted" "$work/contents" || fail "the package's files or modes differ (- wanted, + in the package)"

# ---- control fields ---------------------------------------------------------
depends=$(dpkg-deb -f "$deb" Depends)
grep -Eq '(^|, )libc6 \(>= [0-9.]+\)' <<< "$depends" || fail "Depends has no libc6 version from dpkg-shlibdeps: $depends"
[ "$(dpkg-deb -f "$deb" Recommends)" = cups-client ] || fail "Recommends: $(dpkg-deb -f "$deb" Recommends)"
[ "$(dpkg-deb -f "$deb" Package)" = corvamel ] || fail "Package: $(dpkg-deb -f "$deb" Package)"

# ---- installed into a scratch root -----------------------------------------
root=$work/root
dpkg -x "$deb" "$root"
binary=$root/usr/bin/corvamel
sample=$root/usr/share/corvamel/PassMast.arc
gzip -t "$root/usr/share/man/man1/corvamel.1.gz" || fail "the manual page is not a whole gzip file"
zcat "$root/usr/share/man/man1/corvamel.1.gz" | cmp -s - "$source_dir/docs/corvamel.1" ||
    fail "the manual page is not docs/corvamel.1"
zcat "$root/usr/share/man/man1/corvamel.1.gz" | grep -qx '.SH "GETTING STARTED"' ||
    fail "the manual page has no GETTING STARTED"
cmp -s "$sample" "$source_dir/data/PassMast.arc" || fail "the sample master file is not data/PassMast.arc"
if command -v readelf > /dev/null; then
    ! readelf -S "$binary" | grep -q '\.symtab' || fail "the binary is not stripped"
fi

# One search of the installed sample master file, by the installed binary:
# length 6 and first letter A, the list of what matched, back to the menu, exit.
mkdir "$work/run"
ln -s "$sample" "$work/run/PassMast.arc"
printf ' 1\r6\rA\ryl\r7\ry' > "$work/keys"
rc=0
(cd "$work/run" && timeout 60 "$binary" < "$work/keys" > "$work/screens.txt" 2> "$work/errors.txt") || rc=$?
[ "$rc" = 0 ] || { cat "$work/errors.txt"; tail -30 "$work/screens.txt"; fail "the installed binary: exit code $rc"; }
matches=$(LC_ALL=C grep -c $'^A.....\r$' "$sample")
[ "$matches" -gt 0 ] || fail "the sample master file has no password of 6 characters starting with A"
grep -Eqx " *$matches  Password\(s\) Match Your Criteria" "$work/screens.txt" ||
    { tail -30 "$work/screens.txt"; fail "no \"$matches Password(s) Match Your Criteria\""; }
for password in $(LC_ALL=C grep $'^A.....\r$' "$sample" | tr -d '\r'); do
    grep -Eq "(^| )$password( |$)" "$work/screens.txt" || fail "$password is not in the list of results"
done
[ -z "$(find "$work/run" -newer "$work/keys" ! -path "$work/run")" ] ||
    fail "a search changed files: $(ls -la "$work/run")"
[ ! -s "$work/errors.txt" ] || fail "standard error: $(cat "$work/errors.txt")"

# expect_sample_named BINARY SAMPLE: in a folder with no master file the
# first item stops, and the cause names the command that copies SAMPLE.
expect_sample_named() {
    local folder
    folder=$(mktemp -d "$work/empty.XXXXXX")
    rc=0
    (cd "$folder" && printf ' 1\r' | timeout 60 "$1" > /dev/null 2> "$work/errors.txt") || rc=$?
    [ "$rc" = 255 ] || fail "$1 without a master file: exit code $rc"
    grep -qxF "corvamel: File not found: PassMast.arc (no such file in the current folder; the program needs a master file, an empty one will do). To start from the sample: install -m 600 $2 ." "$work/errors.txt" ||
        fail "$1 without a master file does not name $2: $(cat "$work/errors.txt")"
    "$1" --help | grep -qxF "    install -m 600 $2 ." || fail "$1 --help does not name $2"
}
expect_sample_named "$binary" "$sample"

# ---- hardening and licence ------------------------------------------------------
bash "$source_dir/packaging/check_hardening.sh" "$binary" > "$work/hardening.txt" ||
    { cat "$work/hardening.txt"; fail "the packaged binary is not hardened"; }
copyright=$root/usr/share/doc/corvamel/copyright
head -1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "the copyright file is not machine-readable"
grep -qx 'License: Expat' "$copyright" || fail "the copyright file does not name the MIT (Expat) licence"
# The licence text of LICENSE is the copyright file's stand-alone Expat
# paragraph, word for word.
words() { tr -s ' \n' '\n\n' | sed '/^\.$/d; /^$/d'; }
diff <(sed -n '/^Permission is hereby granted/,$p' "$source_dir/LICENSE" | words) \
     <(awk -v RS= '/^License: Expat\n/' "$copyright" | sed 1d | words) ||
    fail "the copyright file's licence text is not LICENSE's"

# ---- lintian ------------------------------------------------------------------
command -v lintian > /dev/null || fail "lintian is not installed: apt-get install lintian"
lintian --fail-on error,warning --display-info "$deb" > "$work/lintian.txt" ||
    { cat "$work/lintian.txt"; fail "lintian reports an error or a warning"; }
! grep -E ' hardening-' "$work/lintian.txt" || fail "lintian finds the binary unhardened"

# ---- make install: the same files ----------------------------------------------
make -C "$source_dir" --no-print-directory install DESTDIR="$work/installed" PREFIX=/usr > "$work/install.log" ||
    { cat "$work/install.log"; fail "make install failed"; }
(cd "$root" && find . ! -type d | sort) > "$work/package-files"
(cd "$work/installed" && find . ! -type d | sort) > "$work/install-files"
diff "$work/package-files" "$work/install-files" || fail "make install installs other files than the package"
# Under make install's own prefix, the binary names the sample installed there.
make -C "$source_dir" --no-print-directory install DESTDIR="$work/local" PREFIX=/usr/local > "$work/install.log" ||
    { cat "$work/install.log"; fail "make install under /usr/local failed"; }
expect_sample_named "$work/local/usr/local/bin/corvamel" "$work/local/usr/local/share/corvamel/PassMast.arc"
while read -r file; do
    cmp -s "$root/$file" "$work/installed/$file" || fail "make install: $file differs from the package's"
    [ "$(stat -c %a "$root/$file")" = "$(stat -c %a "$work/installed/$file")" ] ||
        fail "make install: $file has mode $(stat -c %a "$work/installed/$file")"
done < "$work/package-files"
echo "package $(basename "$deb"): ok"
