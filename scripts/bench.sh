#!/usr/bin/env bash
# Builds the benchmarks optimised (no sanitizers) and runs them all.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLYX_BUILD_TESTS=OFF -DPLYX_BUILD_BENCH=ON
cmake --build build/bench
for b in build/bench/bench/*_bench; do "$b" "$@"; done
