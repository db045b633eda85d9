#!/usr/bin/env bash
# Builds a Debug build with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs every test headless through ctest. Exits non-zero on any failure.
# The benchmarks are left out (scripts/bench.sh builds them optimised), and a
# missing document reader (poppler, openpyxl, python-docx) fails the run
# instead of skipping the read-back tests. Then the fuzz targets are built
# with clang and each runs for 20 s (PLYX_FUZZ_SECONDS; 0 leaves them out).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
export QT_QPA_PLATFORM=offscreen
export PLYX_REQUIRE_READERS=1
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPLYX_SANITIZE=ON -DPLYX_BUILD_BENCH=OFF
cmake --build build/asan
ctest --test-dir build/asan --output-on-failure --no-tests=error -j "$(nproc)"

# Every fuzz target runs briefly on its seeds and the mutations of that time,
# under its per-input time and memory limits; a crash, a hang or a leak fails
# the run. scripts/fuzz.sh TARGET SECONDS runs one for longer.
fuzz_seconds="${PLYX_FUZZ_SECONDS:-20}"
if ((fuzz_seconds > 0)); then
  for target in fuzz_parsers fuzz_lock_file fuzz_registry_image fuzz_competition_image fuzz_hostile_cells; do
    bash scripts/fuzz.sh "$target" "$fuzz_seconds" >"build/fuzz-$target.log" 2>&1 || {
      tail -n 60 "build/fuzz-$target.log"
      echo "fuzz target $target failed (log: build/fuzz-$target.log)" >&2
      exit 1
    }
    grep -E '^stat::(number_of_executed_units|average_exec_per_sec)' "build/fuzz-$target.log" |
      sed "s/^/$target /" || true
  done
fi
