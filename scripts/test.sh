#!/usr/bin/env bash
# Installs what is missing, builds everything with the address and undefined-behaviour
# sanitizers and runs every test twice: in the machine's time zone and under TZ=Africa/Cairo.
# PELLOMAR_SANITIZE=0 builds without the sanitizers instead, into build/plain.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
if [ "${PELLOMAR_SANITIZE:-1}" = 0 ]; then
  build="$root/build/plain"
  sanitize=OFF
  debug_info=-g
else
  build="$root/build/tests"
  sanitize=ON
  # Line tables are all the sanitizers' reports need to name each frame's file and line (and
  # the inlined ones); full debug information makes every unit slower and larger.
  debug_info=-g1
  export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPELLOMAR_WERROR=ON \
  -DPELLOMAR_SANITIZE="$sanitize" -DCMAKE_CXX_FLAGS_DEBUG="$debug_info" >/dev/null
# One compile job a core, as far as the memory goes, and of those only as many units of the tests
# (each about twice a unit of the program) as it holds.
"$root/scripts/build.sh" "$build"
# The test programs spend much of their time waiting (on loopback servers, on timers, on a lock
# another connection holds), so two of them run a core, as far as the memory goes.
test_jobs=$("$root/scripts/build-jobs.sh" 2 1300)
ctest --test-dir "$build" --output-on-failure -j "$test_jobs"
# Business dates must hold where clocks jump at midnight, too.
TZ=Africa/Cairo ctest --test-dir "$build" --output-on-failure -j "$test_jobs"
