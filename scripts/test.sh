#!/usr/bin/env bash
# Builds a Debug build with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs every test headless through ctest. Exits non-zero on any failure.
# The benchmarks are left out (scripts/bench.sh builds them optimised), and a
# missing document reader (poppler, openpyxl, python-docx) fails the run
# instead of skipping the read-back tests.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
export QT_QPA_PLATFORM=offscreen
export PLYX_REQUIRE_READERS=1
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPLYX_SANITIZE=ON -DPLYX_BUILD_BENCH=OFF
cmake --build build/asan
ctest --test-dir build/asan --output-on-failure --no-tests=error -j "$(nproc)"
