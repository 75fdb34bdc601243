#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UBSan) and runs each one for
# the given number of seconds (default 60) on its seed corpus. Fails on any crash, leak, hang or
# sanitizer report. Usage: bash scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
seconds=${1:-60}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(fuzz_page fuzz_url fuzz_markup fuzz_texttools fuzz_numerals fuzz_ini fuzz_selector)
fi
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DTESSARINE_FUZZ=ON -DTESSARINE_TESTS=OFF -DTESSARINE_BENCH=OFF
cmake --build build-fuzz -j "$jobs" --target "${targets[@]}"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
if [ -f scripts/lsan.supp ]; then export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp; fi
export QT_QPA_PLATFORM=offscreen
status=0
for t in "${targets[@]}"; do
  name=${t#fuzz_}
  work=build-fuzz/corpus/$name
  mkdir -p "$work" build-fuzz/artifacts
  echo "== $t: $seconds s"
  if ! build-fuzz/fuzzbin/"$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
      -artifact_prefix=build-fuzz/artifacts/"$t"- -print_final_stats=1 "$work" "fuzz/corpus/$name" 2>build-fuzz/"$t".log; then
    status=1
    tail -n 40 build-fuzz/"$t".log
  fi
  grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' build-fuzz/"$t".log || true
done
exit $status
