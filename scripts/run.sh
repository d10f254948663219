#!/usr/bin/env bash
# Builds KUV64 and starts the console from its program folder; arguments go to the program
# (a session file to open).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir=$("$top/scripts/build.sh" | tail -n 1)
exec "$dir/KUV64/KUV64" "$@"
