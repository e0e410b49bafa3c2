#!/usr/bin/env bash
# The crash test at length: the driver works a shop file through the program's database layer,
# the supervisor kills it at random moments and checks a copy of the file and its journal after
# every kill (integrity, foreign keys, every acknowledged operation there, none half written).
#
#     scripts/crashtest.sh              300 kills with a fresh seed
#     scripts/crashtest.sh 1000 42      1000 kills, seed 42 (the seed is printed, to repeat a run)
#     scripts/crashtest.sh copies 1000  1000 saves in a row while another process copies the file
#                                       with VACUUM INTO every 0.3 s; every save must succeed
#     scripts/crashtest.sh backups 100 7
#                                       100 kills during backups and restores of two shops (seed 7):
#                                       the live files are one shop whole, every backup a whole zip
#     scripts/crashtest.sh cuts 1000 42 1000 power cuts of the work of the kills (seed 42): after
#                                       each, the files hold only what was synced, and must hold
#                                       every acknowledged operation and the last copy whole
#     scripts/crashtest.sh backup-cuts 300
#                                       300 power cuts during backups and restores of two shops
#                                       whose customers have photos, with extra photos stored
#                                       between them: one shop whole with every photo it names,
#                                       every backup whole, no acknowledged photo or backup lost
#
# It builds the two programs in a test build that is already there (build/tests, the sanitized
# build of scripts/test.sh, else build/plain, its build without the sanitizers), or configures
# build/tests as scripts/test.sh does; PELLOMAR_BUILD names another build folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
build="${PELLOMAR_BUILD:-}"
if [ -z "$build" ]; then
  build="$root/build/tests"
  if [ ! -f "$build/CMakeCache.txt" ] && [ -f "$root/build/plain/CMakeCache.txt" ]; then
    build="$root/build/plain"
  fi
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPELLOMAR_WERROR=ON \
    -DPELLOMAR_SANITIZE=ON >/dev/null
fi
# The same sanitizer options as the test run, for a sanitized build.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
"$root/scripts/build.sh" "$build" pellomar_crash_driver pellomar_crash_supervisor
driver="$build/crashtest/pellomar_crash_driver"
supervisor="$build/crashtest/pellomar_crash_supervisor"
if [ "${1:-}" = backups ]; then
  exec "$supervisor" "$driver" "$build/crashtest/backups-long" backups "${2:-100}" ${3:+"$3"}
fi
if [ "${1:-}" = cuts ]; then
  exec "$supervisor" "$driver" "$build/crashtest/cuts-long" cuts "${2:-300}" ${3:+"$3"}
fi
if [ "${1:-}" = backup-cuts ]; then
  exec "$supervisor" "$driver" "$build/crashtest/backup-cuts-long" backup-cuts "${2:-100}" \
    ${3:+"$3"}
fi
if [ "${1:-}" = copies ]; then
  exec "$supervisor" "$driver" "$build/crashtest/copies-long" copies "${2:-1000}"
fi
exec "$supervisor" "$driver" "$build/crashtest/crash-long" kills "${1:-300}" ${2:+"$2"}
