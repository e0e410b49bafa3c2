#!/usr/bin/env bash
# Builds a configured build folder with as many compile jobs as the memory available holds, each
# kind of unit counted at its own size (scripts/build-jobs.sh; PELLOMAR_JOBS=N sets the number).
# When the build stops because the kernel killed a compiler or a linker (the memory ran short
# after all: other work grew meanwhile), it says so and how to build with fewer jobs, instead of
# ending on the compiler's exit alone.
#
#     scripts/build.sh [--kind release|debug|sanitized] FOLDER [TARGET...]
#
# The kind is read from the folder's configuration unless given: a Debug build with
# PELLOMAR_SANITIZE on is sanitized, another Debug build debug, the rest release. A folder that
# builds the tests is configured again with the most units of the tests compiled at once
# (PELLOMAR_TEST_COMPILE_JOBS) when that number changed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kind=
if [ "${1:-}" = --kind ]; then
  kind=$2
  shift 2
fi
build=$1
shift
cache="$build/CMakeCache.txt"
if [ ! -f "$cache" ]; then
  echo "build: $build is not a configured build folder" >&2
  exit 2
fi
if [ -z "$kind" ]; then
  kind=release
  if grep -q '^CMAKE_BUILD_TYPE:STRING=Debug$' "$cache"; then
    kind=debug
    if grep -q '^PELLOMAR_SANITIZE:BOOL=ON$' "$cache"; then kind=sanitized; fi
  fi
fi
read -r jobs test_units < <("$root/scripts/build-jobs.sh" compile "$kind")
if grep -q '^PELLOMAR_TEST_COMPILE_JOBS:' "$cache" &&
  ! grep -q "^PELLOMAR_TEST_COMPILE_JOBS:STRING=$test_units\$" "$cache"; then
  cmake -DPELLOMAR_TEST_COMPILE_JOBS="$test_units" "$build" >/dev/null
fi
targets=()
if (($# > 0)); then targets=(--target "$@"); fi
log="$build/last-build.log"
status=0
cmake --build "$build" -j "$jobs" "${targets[@]}" 2>&1 | tee "$log" || status=${PIPESTATUS[0]}
if ((status != 0)); then
  # GCC's driver says "Killed signal terminated program cc1plus" (some versions call it an
  # internal compiler error), GCC's linker step "terminated with signal 9 [Killed]", a shell
  # "Killed".
  if grep -Eq 'Killed signal terminated program|internal compiler error: Killed|signal 9|^Killed' "$log"; then
    half=$(((jobs + 1) / 2))
    echo "" >&2
    echo "The build stopped because the machine ran out of memory: the kernel killed a compiler" \
      "while $jobs compile jobs ran at once (as many as the memory available at the start held)." \
      "Run the same command again with fewer jobs, e.g. with PELLOMAR_JOBS=$half before it" \
      "(PELLOMAR_JOBS=N runs N compile jobs at once), or with more memory free." >&2
  fi
  exit "$status"
fi
