#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
# With PELLOMAR_SANITIZE=1 it builds into build/sanitize with the address and
# undefined-behaviour sanitizers and runs the tests once there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
jobs=$(nproc)
if [ "${PELLOMAR_SANITIZE:-0}" = 1 ]; then
  build="$root/build/sanitize"
  export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPELLOMAR_WERROR=ON \
    -DPELLOMAR_SANITIZE=ON >/dev/null
  cmake --build "$build" -j "$jobs"
  ctest --test-dir "$build" --output-on-failure -j "$jobs"
  exit 0
fi
build="$root/build/tests"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPELLOMAR_WERROR=ON >/dev/null
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs"
# Business dates must hold where clocks jump at midnight, too.
TZ=Africa/Cairo ctest --test-dir "$build" --output-on-failure -j "$jobs"
