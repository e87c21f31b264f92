#!/usr/bin/env bash
# Installs what is missing, builds everything, fuzzes the byte-stream targets
# for a bounded time when clang is present, and runs every test offscreen.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh --test
bash scripts/build.sh -DBRAKMO_TESTS=ON -DBRAKMO_BENCH=ON
export QT_QPA_PLATFORM=offscreen
if command -v clang++ >/dev/null && [ -n "$(ls fuzz/*.cpp 2>/dev/null)" ]; then
  bash scripts/fuzz.sh "${FUZZ_SECONDS:-30}"
fi
ctest --test-dir build --output-on-failure -j2
