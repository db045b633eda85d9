#!/usr/bin/env bash
# Builds the program (release with debug info) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLYX_BUILD_TESTS=OFF -DPLYX_BUILD_BENCH=OFF
cmake --build build/release --target plyxora
exec build/release/app/plyxora "$@"
