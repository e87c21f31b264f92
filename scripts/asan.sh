#!/usr/bin/env bash
# Builds the program, the tools and the tests with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan/ (no benchmarks) and runs every
# test there once: any report ends the test that caused it with a failure.
# The X suites run on the display in DISPLAY: from scripts/test.sh, its own
# Xvfb (started with -noreset). Extra arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
build="$PWD/build-asan"
flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"

if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRAKMO_BENCH=OFF \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags"
fi
cmake --build "$build"

# Leak detection stays on: every test process ends with nothing leaked.
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
# The program that the X suites close with SIGTERM runs its leak check too;
# what system libraries keep for the process's life is suppressed by name.
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp:print_suppressions=0}"
ctest --test-dir "$build" --output-on-failure -j2 "$@"
