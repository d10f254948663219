#!/usr/bin/env bash
# Builds KUV64 and runs every test (KUV_SANITIZE=1: in a sanitizer build), after running each
# libFuzzer harness briefly (KUV_FUZZ_SECONDS each, default 3; 0 skips them).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${KUV_FUZZ_SECONDS:-3}
if [ "$seconds" != "0" ]; then
  "$top/scripts/fuzz.sh" "$seconds"
fi
dir=$("$top/scripts/build.sh" | tail -n 1)
cd "$dir"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600 "$@"
