#!/usr/bin/env bash
# Builds KUV64 and runs every test (KUV_SANITIZE=1: in a sanitizer build).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir=$("$top/scripts/build.sh" | tail -n 1)
cd "$dir"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600 "$@"
