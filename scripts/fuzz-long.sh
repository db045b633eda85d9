#!/usr/bin/env bash
# A long run of one fuzz target, then every input it kept replayed under
# AddressSanitizer:
#   scripts/fuzz-long.sh TARGET EXECUTIONS [WORKERS]
# The run itself uses build/fuzz-fast: optimised, UndefinedBehaviorSanitizer
# and the library's own checks, no AddressSanitizer, which makes it several
# times faster. What it adds to build/fuzz/corpus/TARGET is then run once
# each by the ASan build (build/fuzz), so a memory fault reached by any kept
# input still shows. Findings go to build/fuzz/findings/ as with fuzz.sh;
# the logs to build/fuzz/long/TARGET/. Runs at the lowest priority.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
if (($# < 2)); then
  echo "usage: scripts/fuzz-long.sh TARGET EXECUTIONS [WORKERS]" >&2
  exit 2
fi
target="$1"
executions="$2"
workers="${3:-2}"

export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
bash scripts/fuzz.sh --configure
CC=clang CXX=clang++ cmake -S . -B build/fuzz-fast -G Ninja -DPLYX_FUZZ=ON \
  -DPLYX_FUZZ_SANITIZERS=undefined -DPLYX_BUILD_TESTS=OFF -DPLYX_BUILD_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g -D_GLIBCXX_ASSERTIONS" \
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g" >/dev/null
for tree in build/fuzz-fast build/fuzz; do
  ${PLYX_BUILD_LOCK:+flock "$PLYX_BUILD_LOCK"} cmake --build "$tree" --target "$target"
done
if [[ ! -d "fuzz/corpus/$target" ]]; then
  bash scripts/fuzz-seeds.sh
fi

work="$root/build/fuzz/corpus/$target"
findings="$root/build/fuzz/findings"
logs="$root/build/fuzz/long/$target"
mkdir -p "$work" "$findings"
rm -rf "$logs"
mkdir -p "$logs"
export QT_QPA_PLATFORM=offscreen TZ=Asia/Novosibirsk
export LSAN_OPTIONS="suppressions=$root/fuzz/lsan.supp"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# The lowest priority also against other sessions' processes.
if [[ -w /proc/self/autogroup ]]; then echo 19 >/proc/self/autogroup 2>/dev/null || true; fi
# Each worker runs its share; the per-input limit allows for a starved
# process, since it counts wall time.
started=$(date +%s)
(cd "$logs" && nice -n 19 "$root/build/fuzz-fast/fuzz/$target" \
  -jobs="$workers" -workers="$workers" -runs=$(((executions + workers - 1) / workers)) \
  -timeout=60 -report_slow_units=60 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$findings/$target-" "$work" "$root/fuzz/corpus/$target" >driver.log 2>&1) || true
seconds=$(($(date +%s) - started))

total=0
failed=0
for log in "$logs"/fuzz-*.log; do
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  if [[ -z "$runs" ]]; then
    echo "$(basename "$log"): ended without its statistics (a finding?)" >&2
    grep -E "ERROR|SUMMARY|Test unit written" "$log" | head -5 >&2 || true
    failed=1
    continue
  fi
  total=$((total + runs))
done
echo "$target: $total executions in $seconds s ($((total / (seconds > 0 ? seconds : 1))) per second)"

# Only the inputs that add coverage are kept, which keeps the replay short.
rm -rf "$work.merged"
mkdir -p "$work.merged"
nice -n 19 "build/fuzz-fast/fuzz/$target" -merge=1 -timeout=60 -rss_limit_mb=2048 \
  "$work.merged" "$work" >"$logs/merge.log" 2>&1
rm -rf "$work"
mv "$work.merged" "$work"

echo "Replaying $(ls "$work" | wc -l) kept inputs under AddressSanitizer…"
"build/fuzz/fuzz/$target" -runs=0 -timeout=60 -rss_limit_mb=2048 \
  -artifact_prefix="$findings/$target-" "$work" "fuzz/corpus/$target" >"$logs/replay.log" 2>&1 || failed=1
tail -3 "$logs/replay.log"
exit "$failed"
