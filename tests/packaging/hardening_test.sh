#!/usr/bin/env bash
# The program of this build carries the distribution's hardening (PIE, full
# RELRO, a stack that is not executable, the stack protector, the C
# library's checked calls, CET's branch marks), as the installed and packaged
# one does (packaging/package_test.sh checks that one). Skipped for a build
# made without it (the sanitizer build, CORVAMEL_HARDENING=OFF) or without
# binutils.
set -u
[ "${CORVAMEL_HARDENED:-0}" = 1 ] || { echo "not a hardened build"; exit 77; }
command -v readelf > /dev/null && command -v objdump > /dev/null || { echo "no binutils"; exit 77; }
options=()
# _FORTIFY_SOURCE needs the optimiser: a Debug build goes without it.
[ "${CORVAMEL_BUILD_TYPE:-}" = Debug ] && options+=(--no-fortify)
bash "$SOURCE_DIR/packaging/check_hardening.sh" "${options[@]}" "$CORVAMEL"
