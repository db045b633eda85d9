#!/usr/bin/env bash
# Writes the seed corpora of the fuzz targets into fuzz/corpus/<target>/
# (or into the folder given): competition and registry files from the demo
# generator and of every older format version, lock files, parser texts.
# Builds the seed writer in the fuzz tree (build/fuzz) first.
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-fuzz/corpus}"
bash scripts/fuzz.sh --configure
${PLYX_BUILD_LOCK:+flock "$PLYX_BUILD_LOCK"} cmake --build build/fuzz --target fuzz_seed_writer
rm -rf "$out.new"
build/fuzz/fuzz/fuzz_seed_writer "$out.new"
rm -rf "$out"
mv "$out.new" "$out"
du -sh "$out"
