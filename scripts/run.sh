#!/usr/bin/env bash
# Installs what building and running need, builds the terminal and the
# simulated device, and starts the terminal in the current directory (its
# settings file vellix.ini is read from there). A new build/ leaves out the
# tests and benchmarks; one that has them keeps them.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/deps.sh"
lean=()
[ -f "$here/build/build.ninja" ] || lean=(-DBRAKMO_TESTS=OFF -DBRAKMO_BENCH=OFF)
bash "$here/scripts/build.sh" "${lean[@]}" brakmo-terminal sim_device
exec "$here/build/brakmo-terminal"
