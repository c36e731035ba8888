#!/usr/bin/env bash
# Checks that a built program carries the distribution's hardening, from the
# ELF file alone (readelf and objdump, binutils; a stripped binary will do):
#   - PIE: an ELF of type DYN, flagged PIE;
#   - full RELRO: a GNU_RELRO segment, and BIND_NOW (every symbol bound at
#     start, so the relocations can all be read-only);
#   - a stack that is not executable;
#   - the stack protector: __stack_chk_fail is called;
#   - _FORTIFY_SOURCE: some of the C library's checked calls (__*_chk) are
#     called, unless --no-fortify (a build without the optimiser);
#   - CET on x86-64: the program's own code marks its branch targets: main,
#     found through the address the entry point hands the C library, starts
#     with endbr64 (the C++ library linked in marks its own either way); the
#     ELF note asks for IBT and SHSTK wherever the C library's start files
#     carry it too (the linker drops the note when any part of the link lacks
#     it, as Debian 12's start files do).
# Usage: packaging/check_hardening.sh [--no-fortify] BINARY
# Prints what it checked, and exits 1 naming each check that failed.
set -uo pipefail
fortify=1
if [ "${1:-}" = --no-fortify ]; then
    fortify=0
    shift
fi
binary=${1:?usage: check_hardening.sh [--no-fortify] BINARY}
for tool in readelf objdump; do
    command -v "$tool" > /dev/null || { echo "check_hardening: $tool is missing (binutils)" >&2; exit 2; }
done
[ -f "$binary" ] || { echo "check_hardening: no file $binary" >&2; exit 2; }

failed=()
check() {  # check WHAT CONDITION...
    local what=$1
    shift
    if "$@"; then echo "ok: $what"; else failed+=("$what"); echo "FAILED: $what"; fi
}

# The entry point (_start) loads main's address into %rdi for
# __libc_start_main; objdump writes the address it points to after a "#".
main_is_marked() {
    local entry start main code
    entry=$(awk '/Entry point address/ { print $4 }' <<< "$header")
    start=$(objdump -d --no-show-raw-insn --start-address="$entry" --stop-address=$((entry + 64)) "$binary")
    main=$(awk '/lea .*,%rdi/ && !found { for (i = 1; i < NF; i++) if ($i == "#") { print "0x" $(i + 1); found = 1 } }' \
        <<< "$start")
    [ -n "$main" ] || { echo "main not found from the entry point $entry" >&2; return 1; }
    code=$(objdump -d --no-show-raw-insn --start-address="$main" --stop-address=$((main + 8)) "$binary")
    grep -E '^ *[0-9a-f]+:' <<< "$code" | sed -n 1p | grep -q endbr64
}

header=$(readelf -hW "$binary")
dynamic=$(readelf -dW "$binary")
segments=$(readelf -lW "$binary")
symbols=$(readelf --dyn-syms -W "$binary")
notes=$(readelf -nW "$binary")

check "position-independent executable" \
    eval 'grep -Eq "Type: +DYN" <<< "$header" && grep -q "FLAGS_1.*PIE" <<< "$dynamic"'
check "read-only relocations (GNU_RELRO)" grep -q "GNU_RELRO" <<< "$segments"
check "immediate binding (BIND_NOW)" eval 'grep -Eq "\(BIND_NOW\)|FLAGS.*\bNOW\b" <<< "$dynamic"'
check "stack not executable" eval 'grep -E "GNU_STACK" <<< "$segments" | grep -Eqv "RWE"'
check "stack protector (__stack_chk_fail)" grep -q "__stack_chk_fail" <<< "$symbols"
if [ "$fortify" = 1 ]; then
    check "fortified C library calls (__*_chk)" grep -Eq " __[a-z0-9_]+_chk(@|$)" <<< "$symbols"
fi
if [ "$(uname -m)" = x86_64 ] && grep -q "Machine:.*X86-64" <<< "$header"; then
    check "the program's branch targets marked (main starts with endbr64)" main_is_marked
    start_files=$(${CXX:-c++} -print-file-name=Scrt1.o 2> /dev/null || true)
    if [ -f "$start_files" ] && readelf -nW "$start_files" | grep -q "IBT.*SHSTK\|SHSTK.*IBT"; then
        check "CET note (IBT, SHSTK)" eval 'grep -q "x86 feature: .*IBT" <<< "$notes" && grep -q "SHSTK" <<< "$notes"'
    else
        echo "not checked: the CET note (the C library's start files carry none here)"
    fi
fi

if [ ${#failed[@]} -gt 0 ]; then
    echo "$binary lacks: ${failed[*]}" >&2
    exit 1
fi
echo "$binary: hardened"
