#!/usr/bin/env bash
# The crash test at length: the driver works a shop file through the program's database layer,
# the supervisor kills it at random moments and checks a copy of the file and its journal after
# every kill (integrity, foreign keys, every acknowledged operation there, none half written).
#
#     scripts/crashtest.sh              300 kills with a fresh seed
#     scripts/crashtest.sh 1000 42      1000 kills, seed 42 (the seed is printed, to repeat a run)
#     scripts/crashtest.sh copies 1000  1000 saves in a row while another process copies the file
#                                       with VACUUM INTO every 0.3 s; every save must succeed
#
# It builds the two programs in a test build that is already there (build/tests, else
# build/sanitize), or configures build/tests; PELLOMAR_BUILD names another build folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
build="${PELLOMAR_BUILD:-}"
if [ -z "$build" ]; then
  build="$root/build/tests"
  if [ ! -f "$build/CMakeCache.txt" ] && [ -f "$root/build/sanitize/CMakeCache.txt" ]; then
    build="$root/build/sanitize"
  fi
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPELLOMAR_WERROR=ON >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target pellomar_crash_driver pellomar_crash_supervisor
driver="$build/crashtest/pellomar_crash_driver"
supervisor="$build/crashtest/pellomar_crash_supervisor"
if [ "${1:-}" = copies ]; then
  exec "$supervisor" "$driver" "$build/crashtest/copies-long" copies "${2:-1000}"
fi
exec "$supervisor" "$driver" "$build/crashtest/crash-long" kills "${1:-300}" ${2:+"$2"}
