#!/usr/bin/env bash
# Builds the program, the tools and the tests with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan/ (no benchmarks) and runs every
# test there once: any report ends the test that caused it with a failure.
# Extra arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
build="$PWD/build-asan"
flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"

if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRAKMO_BENCH=OFF \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags"
fi
cmake --build "$build"

# Leak detection stays on: every test process ends with nothing leaked. (The
# program that the X suites start is ended by a signal, so only its errors are
# checked, not its leaks.)
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
ctest --test-dir "$build" --output-on-failure -j2 "$@"
