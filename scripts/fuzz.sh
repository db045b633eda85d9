#!/usr/bin/env bash
# Builds (if needed) and runs one libFuzzer target for SECONDS seconds:
#   scripts/fuzz.sh TARGET SECONDS [libFuzzer options…]
#   scripts/fuzz.sh --configure      only configures build/fuzz
# Targets: fuzz_competition_image fuzz_registry_image fuzz_lock_file
#          fuzz_parsers fuzz_hostile_cells
# The seeds come from fuzz/corpus/TARGET (written by scripts/fuzz-seeds.sh
# when missing); inputs the run finds new are kept
# in build/fuzz/corpus/TARGET for the next run. An input that crashes, runs
# longer than 10 s or takes more than 2 GB is a finding: it is written to
# build/fuzz/findings/ and the script fails.
# Set PLYX_BUILD_LOCK to a lock file to build under flock.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"

# The compiler cache is shared between clones in other folders.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1

configure() {
  bash scripts/setup.sh
  CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DPLYX_FUZZ=ON \
    -DPLYX_BUILD_TESTS=OFF -DPLYX_BUILD_BENCH=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g" >/dev/null
}

if [[ "${1:-}" == "--configure" ]]; then
  configure
  exit 0
fi
if (($# < 2)); then
  echo "usage: scripts/fuzz.sh TARGET SECONDS [libFuzzer options…]" >&2
  exit 2
fi
target="$1"
seconds="$2"
shift 2

configure
${PLYX_BUILD_LOCK:+flock "$PLYX_BUILD_LOCK"} cmake --build build/fuzz --target "$target"
if [[ ! -d "fuzz/corpus/$target" ]]; then
  bash scripts/fuzz-seeds.sh
fi

work="build/fuzz/corpus/$target"
findings="build/fuzz/findings"
mkdir -p "$work" "$findings"
export QT_QPA_PLATFORM=offscreen TZ=Asia/Novosibirsk
export ASAN_OPTIONS="${ASAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$root/fuzz/lsan.supp"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
"build/fuzz/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$findings/$target-" -print_final_stats=1 "$@" "$work" "fuzz/corpus/$target"
