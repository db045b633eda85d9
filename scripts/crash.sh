#!/usr/bin/env bash
# A long run of the SIGKILL test: scripts/crash.sh [KILLS] [SEED]
# (default 1000 kills, a fresh seed). Needs a built tree (scripts/test.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${PLYX_BUILD_DIR:-build/asan}
export PLYX_CRASH_KILLS=${1:-1000}
if [[ $# -ge 2 ]]; then export PLYX_CRASH_SEED=$2; fi
export QT_QPA_PLATFORM=offscreen TZ=Asia/Novosibirsk
exec "$BUILD/tests/data_tests" --gtest_filter='StorageCrashTest.*'
