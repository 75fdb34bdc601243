#!/usr/bin/env bash
# Builds Tessarine with AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer in
# build-asan and runs the whole test suite there. Leaks inside third-party libraries are
# suppressed by scripts/lsan.supp; any other report fails the suite.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
if [ "$jobs" -gt 6 ]; then jobs=6; fi
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSARINE_WERROR=ON -DTESSARINE_SANITIZE=ON \
  -DTESSARINE_BENCH=OFF
cmake --build build-asan -j "$jobs"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
ctest --test-dir build-asan --output-on-failure -j "$jobs"
