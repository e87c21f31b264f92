#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/*.cpp) with clang in build-fuzz, with the
# fuzzer, address and undefined-behaviour sanitizers on the whole build, then
# runs each for SECONDS (default 30) on its corpus in build-fuzz/corpus/<target>,
# with fuzz/<target>.dict as its dictionary when there is one.
# Exits non-zero when a target crashes; the crashing input is kept in
# build-fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"
build="$PWD/build-fuzz"
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"
flags+=" -fno-omit-frame-pointer"

if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DBRAKMO_FUZZ=ON -DBRAKMO_TESTS=OFF -DBRAKMO_BENCH=OFF \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags"
fi

targets=()
for src in fuzz/*.cpp; do
  targets+=("$(basename "$src" .cpp)")
done
ninja -C "$build" -j2 "${targets[@]}"

export QT_QPA_PLATFORM=offscreen
# Qt and the font libraries keep process-lifetime allocations; leaks are not
# what these targets look for.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
mkdir -p "$build/artifacts"
for t in "${targets[@]}"; do
  mkdir -p "$build/corpus/$t"
  dict=()
  if [ -f "fuzz/$t.dict" ]; then dict=(-dict="$PWD/fuzz/$t.dict"); fi
  echo "fuzz: $t for ${seconds}s"
  "$build/$t" -max_total_time="$seconds" -print_final_stats=1 "${dict[@]}" \
    -artifact_prefix="$build/artifacts/$t-" "$build/corpus/$t"
done
