#!/usr/bin/env bash
# Builds the capture scheduler's tests with ThreadSanitizer in build-tsan and runs them: the
# worker threads, the result list, the window thread's dispatcher, the host pacer that every run
# shares and the task locks. Reports inside Qt's own locks (Qt is not built with the sanitizer) are
# suppressed by scripts/tsan.supp.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc 2>/dev/null || echo 2)
if [ "$jobs" -gt 6 ]; then jobs=6; fi
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSARINE_TSAN=ON -DTESSARINE_BENCH=OFF
tests=(test_scheduler test_run_real test_faults test_tasksafety test_web_pacing)
# Set before the build too: the image tool that runs during the build is sanitized as well.
export TSAN_OPTIONS="suppressions=$PWD/scripts/tsan.supp:halt_on_error=1:second_deadlock_stack=1:die_after_fork=0${TSAN_OPTIONS:+:$TSAN_OPTIONS}"
cmake --build build-tsan -j "$jobs" --target "${tests[@]}" tessarine-cli
export QT_QPA_PLATFORM=offscreen
# One test measures the order in which requests arrive at an 80 ms page; the sanitizer slows
# the client down more than that, so its timing says nothing here.
filter=-RealRunTest.ServerNeverSeesMoreRequestsAtOnceThanThreads
status=0
for t in "${tests[@]}"; do
  echo "== $t"
  build-tsan/testbin/"$t" --gtest_brief=1 --gtest_filter="$filter" || status=1
done
exit $status
