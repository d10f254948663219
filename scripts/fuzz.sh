#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang (AddressSanitizer and UndefinedBehaviorSanitizer, in
# build-fuzz/) and runs each on a copy of its seeds.
#   scripts/fuzz.sh                 every harness for 5 seconds
#   scripts/fuzz.sh 600 wav         the harness tests/fuzz/wav_fuzz.cpp for 10 minutes
# A crash, leak or sanitizer report fails the run; libFuzzer leaves the input that caused it in
# build-fuzz/findings/<name>/.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-5}
only=${2:-}
"$top/scripts/install-deps.sh" >&2

dir="$top/build-fuzz"
if [ ! -f "$dir/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$top" -B "$dir" -G Ninja -DKUV_FUZZ=ON >&2
fi
cmake --build "$dir" --parallel "$(nproc)" --target fuzzers >&2

names=()
for src in "$top"/tests/fuzz/*_fuzz.cpp; do
  [ -e "$src" ] || continue
  name=$(basename "$src" _fuzz.cpp)
  if [ -z "$only" ] || [ "$only" = "$name" ]; then names+=("$name"); fi
done
if [ -n "$only" ] && [ ${#names[@]} -eq 0 ]; then
  echo "fuzz: no harness named $only" >&2
  exit 2
fi

failed=0
for name in "${names[@]}"; do
  corpus="$dir/corpus/$name"
  findings="$dir/findings/$name"
  mkdir -p "$corpus" "$findings"
  if [ -d "$top/tests/fuzz/seeds/$name" ]; then
    cp -n "$top/tests/fuzz/seeds/$name"/* "$corpus"/ 2>/dev/null || true
  fi
  log="$dir/fuzz_$name.log"
  if KUV_DISPLAY=headless "$dir/tests/fuzz/fuzz_$name" "$corpus" -max_total_time="$seconds" \
      -timeout=20 -rss_limit_mb=4096 -print_final_stats=0 -artifact_prefix="$findings/" \
      >"$log" 2>&1; then
    echo "fuzz $name: ok ($(grep -o 'cov: [0-9]*' "$log" | tail -n 1), ${seconds} s)"
  else
    echo "fuzz $name: FAILED (see $log)"
    tail -n 40 "$log"
    failed=1
  fi
done
exit $failed
