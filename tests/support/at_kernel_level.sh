#!/usr/bin/env bash
# Runs the tests of the fast paths with CORVAMEL_KERNEL=LEVEL:
#   at_kernel_level.sh LEVEL PROGRAM TESTS FILTER
# PROGRAM is the real binary, whose --version says which level runs; on a
# processor without LEVEL the test is skipped (77), since the level would
# be a lower one that its own run covers.
set -u
level=$1 program=$2 tests=$3 filter=$4
ran=$(CORVAMEL_KERNEL=$level "$program" --version | sed -n 's/^kernel level: \([a-z0-9]*\).*/\1/p')
if [ "$ran" != "$level" ]; then
    echo "skipped: this processor has no $level (CORVAMEL_KERNEL=$level runs $ran)"
    exit 77
fi
CORVAMEL_KERNEL=$level exec "$tests" --gtest_filter="$filter" --gtest_brief=1
