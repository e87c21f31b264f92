#!/usr/bin/env bash
# Configures build/ with Ninja and builds it. Arguments -DNAME=VALUE are CMake
# settings: build/ is configured when it is new or when one of them differs
# from its cache. The other arguments are Ninja targets.
set -euo pipefail
cd "$(dirname "$0")/.."
settings=()
targets=()
for arg in "$@"; do
  case "$arg" in
    -D*) settings+=("$arg") ;;
    *) targets+=("$arg") ;;
  esac
done
configure=0
[ -f build/build.ninja ] || configure=1
for setting in "${settings[@]}"; do
  name="${setting#-D}"
  name="${name%%=*}"
  grep -qx "${name}:[A-Z]*=${setting#*=}" build/CMakeCache.txt 2>/dev/null || configure=1
done
if [ "$configure" -eq 1 ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${settings[@]}"
fi
cmake --build build -- "${targets[@]}"
