#!/usr/bin/env bash
# Builds everything and runs every test: the full suite, then the unit tests
# again under AddressSanitizer and UndefinedBehaviorSanitizer; the fuzz
# targets each run for a short time box between the two.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 600
./scripts/fuzz.sh build 20

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPLOVIX_SANITIZE=ON >/dev/null
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" -L unit --timeout 900
# The data-file scenario of the demo block end to end through plovix-sim,
# under the sanitizers too (with leak detection, see tests/matfile), and the
# demo block's code parameters out of every range.
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" \
  -R '^(DataFileDemoTest\.|BlockLibrary\.DemoCodeParameters)' --timeout 900
