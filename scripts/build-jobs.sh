#!/usr/bin/env bash
# Prints how many compiler jobs a build of this checkout runs at once: one per core, but no more
# than the memory available holds, at about 0.7 GB a job (a unit of the build takes up to that),
# and at least one. PELLOMAR_JOBS sets the number instead.
set -euo pipefail
if [ -n "${PELLOMAR_JOBS:-}" ]; then
  echo "$PELLOMAR_JOBS"
  exit 0
fi
cores=$(nproc)
available_kb=$(awk '/^MemAvailable:/ { print $2 }' /proc/meminfo 2>/dev/null || true)
if [ -z "$available_kb" ]; then
  echo "$cores"
  exit 0
fi
by_memory=$((available_kb / (700 * 1024)))
jobs=$((by_memory < cores ? by_memory : cores))
echo $((jobs > 0 ? jobs : 1))
