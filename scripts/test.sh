#!/usr/bin/env bash
# Installs what is missing, builds everything, fuzzes the byte-stream targets
# for a bounded time when clang is present, and runs every test: the offscreen
# suites and the suites on a real X server (on an Xvfb server of its own),
# then the whole suite once more built with AddressSanitizer and
# UndefinedBehaviorSanitizer (scripts/asan.sh, in build-asan/).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh --test
bash scripts/build.sh -DBRAKMO_TESTS=ON -DBRAKMO_BENCH=ON
if command -v clang++ >/dev/null && [ -n "$(ls fuzz/*.cpp 2>/dev/null)" ]; then
  bash scripts/fuzz.sh "${FUZZ_SECONDS:-30}"
fi

# An X server of its own, whatever display the caller has: the X suites move
# the pointer and the keyboard focus. Xvfb picks a free display number and
# writes it to the file once it accepts connections. -noreset keeps it from
# resetting whenever the last program of one test has gone.
xvfb_dir="$(mktemp -d)"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset \
  3>"$xvfb_dir/display" 2>"$xvfb_dir/log" &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null || true; rm -rf "$xvfb_dir"' EXIT
for _ in $(seq 100); do
  [ -s "$xvfb_dir/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { cat "$xvfb_dir/log" >&2; exit 1; }
  sleep 0.1
done
[ -s "$xvfb_dir/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$xvfb_dir/display")"
# Here a missing X server is a failure, not a skip.
export BRAKMO_X11_REQUIRED=1

ctest --test-dir build --output-on-failure -j2
bash scripts/asan.sh
