#!/usr/bin/env bash
# Installs what is missing, builds everything with the address and undefined-behaviour
# sanitizers and runs every test twice: in the machine's time zone and under TZ=Africa/Cairo.
# PELLOMAR_SANITIZE=0 builds without the sanitizers instead, into build/plain.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
jobs=$("$root/scripts/build-jobs.sh")  # one a core, as far as the memory goes
if [ "${PELLOMAR_SANITIZE:-1}" = 0 ]; then
  build="$root/build/plain"
  sanitize=OFF
else
  build="$root/build/tests"
  sanitize=ON
  export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPELLOMAR_WERROR=ON \
  -DPELLOMAR_SANITIZE="$sanitize" >/dev/null
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs"
# Business dates must hold where clocks jump at midnight, too.
TZ=Africa/Cairo ctest --test-dir "$build" --output-on-failure -j "$jobs"
