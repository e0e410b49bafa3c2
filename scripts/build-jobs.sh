#!/usr/bin/env bash
# Prints how many jobs a build of this checkout runs at once: one per core, but no more than the
# memory available holds, at about 0.7 GB a job (a unit of the build takes that on average; the
# largest, of the sanitized tests, up to 1.8 GB), and at least one. PELLOMAR_JOBS sets the number
# instead.
#
#     scripts/build-jobs.sh [PER_CORE MB_PER_JOB]
#
# counts PER_CORE jobs a core (PELLOMAR_JOBS times that, when it is set) at MB_PER_JOB each: the
# test runs take "2 1300", two test programs a core, each up to about 1.3 GB with the sanitizers.
set -euo pipefail
per_core=${1:-1}
mb_per_job=${2:-700}
if [ -n "${PELLOMAR_JOBS:-}" ]; then
  echo $((PELLOMAR_JOBS * per_core))
  exit 0
fi
cores=$(($(nproc) * per_core))
available_kb=$(awk '/^MemAvailable:/ { print $2 }' /proc/meminfo 2>/dev/null || true)
if [ -z "$available_kb" ]; then
  echo "$cores"
  exit 0
fi
by_memory=$((available_kb / (mb_per_job * 1024)))
jobs=$((by_memory < cores ? by_memory : cores))
echo $((jobs > 0 ? jobs : 1))
