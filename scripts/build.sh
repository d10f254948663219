#!/usr/bin/env bash
# Configures and builds KUV64 into build/ (or build-asan/ with KUV_SANITIZE=1).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh" >&2

dir="$top/build"
extra=()
if [ "${KUV_SANITIZE:-0}" = "1" ]; then
  dir="$top/build-asan"
  extra+=(-DKUV_SANITIZE=ON -DKUV_BUILD_BENCH=OFF)
fi
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S "$top" -B "$dir" -G Ninja "${extra[@]}" >&2
fi
cmake --build "$dir" --parallel "$(nproc)" >&2
echo "$dir"
