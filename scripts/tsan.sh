#!/usr/bin/env bash
# Builds the engine and platform tests with ThreadSanitizer (in build-tsan/) and runs them.
#   scripts/tsan.sh                     every test of test_engine and test_platform
#   scripts/tsan.sh 'Recorder*:Link*'   only the tests the gtest filter names
# The reports go to build-tsan/tsan_<test>.log; the run fails when a test fails or a report names
# a race.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
filter=${1:-*}
dir="$top/build-tsan"
if [ ! -f "$dir/build.ninja" ]; then
  flags="-fsanitize=thread"
  cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags" >&2
fi
cmake --build "$dir" --parallel "${JOBS:-4}" --target test_engine test_platform kuv_recorder_peer >&2
failed=0
for t in test_engine test_platform; do
  log="$dir/tsan_$t.log"
  if ! KUV_DISPLAY=headless TSAN_OPTIONS="halt_on_error=0 report_signal_unsafe=0" \
      "$dir/tests/$t" --gtest_filter="$filter" >"$log" 2>&1; then
    failed=1
  fi
  races=$(grep -c "WARNING: ThreadSanitizer" "$log" || true)
  echo "tsan $t: $races reports (see $log)"
  [ "$races" -eq 0 ] || failed=1
done
exit $failed
