#!/usr/bin/env bash
# Installs what is missing (picocom and lrzsz included), builds the benchmarks and runs
# them with the side-by-side receive run: the terminal and picocom fed the
# same random bytes through pseudo-terminals, in turns, and a YMODEM send to
# lrzsz's rb beside sb's. Prints one table of the speed figures with their
# targets and exits 1 when one is missed. Arguments go to bench_report:
# --rounds N (5), --mib N (10: the feed), --flood-mib N (50), --ymodem-mib N
# (10: the file sent). A new build/ leaves out the tests; one that has them
# keeps them.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh --bench
settings=(-DBRAKMO_BENCH=ON)
[ -f build/build.ninja ] || settings+=(-DBRAKMO_TESTS=OFF)
targets=(bench_report)
for src in bench/*.cpp; do
  name="$(basename "$src")"
  targets+=("${name%.cpp}")
done
bash scripts/build.sh "${settings[@]}" "${targets[@]}"
exec build/bench_report "$@"
