#!/usr/bin/env bash
# Prints how many jobs of a build or a test run of this checkout run at once: one per core, but
# no more than the memory available holds, and at least one. PELLOMAR_JOBS sets the number
# instead.
#
#     scripts/build-jobs.sh [PER_CORE MB_PER_JOB]
#         PER_CORE jobs a core (PELLOMAR_JOBS times that, when it is set) at MB_PER_JOB each: the
#         test runs take "2 1300", two test programs a core, each up to about 1.3 GB with the
#         sanitizers.
#     scripts/build-jobs.sh compile KIND
#         prints "JOBS TEST_JOBS" for a build of KIND (release, debug, sanitized): the compile
#         jobs in all, and how many of them may be units of the tests, each kind of unit counted
#         at its own size (below). With PELLOMAR_JOBS=N both are N.
#
# PELLOMAR_MEMORY_MB counts that much memory as available instead of what the kernel says (to
# try the counts of a smaller machine).
set -euo pipefail

available_mb() {
  if [ -n "${PELLOMAR_MEMORY_MB:-}" ]; then
    echo "$PELLOMAR_MEMORY_MB"
    return
  fi
  awk '/^MemAvailable:/ { print int($2 / 1024) }' /proc/meminfo 2>/dev/null || true
}

if [ "${1:-}" = compile ]; then
  # The memory one compiler takes at its peak, by kind of unit: a unit of the program (its
  # library, its programs, the crash test's) or a unit of the tests (a test folder's files go
  # twice as many a unit, with GoogleTest's and the testkit's code in each). Measured with GCC
  # 12 on 2026-12-18, each unit on its own: in Release the program's units 0.43 GB on average
  # (the largest 0.88 GB), in RelWithDebInfo (the start command's build) 0.60 GB (1.25 GB), the
  # tests' in Release 0.98 GB (1.21 GB); in Debug 0.49 GB (1.03 GB) and 1.06 GB (1.40 GB); with
  # the sanitizers 0.53 GB (1.29 GB) and 1.22 GB (1.69 GB). Each figure here is above its kind's
  # mean, so that a few large units together still fit.
  case ${2:-} in
    release) program_mb=700 test_mb=1100 ;;
    debug) program_mb=700 test_mb=1250 ;;
    sanitized) program_mb=800 test_mb=1400 ;;
    *)
      echo "build-jobs: compile release|debug|sanitized" >&2
      exit 2
      ;;
  esac
  if [ -n "${PELLOMAR_JOBS:-}" ]; then
    echo "$PELLOMAR_JOBS $PELLOMAR_JOBS"
    exit 0
  fi
  cores=$(nproc)
  memory=$(available_mb)
  if [ -z "$memory" ]; then
    echo "$cores $cores"
    exit 0
  fi
  # The linker and the rest of the machine keep a little.
  memory=$((memory - 500))
  # The units of the tests come mostly at the end, but the last units of the program and of its
  # programs still run beside them: the jobs are as many as fit when all but the units of the
  # tests are the program's, with the units of the tests at least half as many as the memory
  # would hold of them alone (fewer jobs in all where it would not be so, rather than a long
  # end of the build on one unit of the tests at a time).
  alone=$((memory / test_mb))
  jobs=$((memory / program_mb))
  jobs=$((jobs < cores ? jobs : cores))
  test_jobs=1
  while ((jobs > 1)); do
    test_jobs=$(((memory - jobs * program_mb) / (test_mb - program_mb)))
    test_jobs=$((test_jobs < jobs ? test_jobs : jobs))
    most=$((alone < jobs ? alone : jobs))
    if ((test_jobs >= 1 && test_jobs * 2 >= most)); then break; fi
    jobs=$((jobs - 1))
  done
  if ((jobs <= 1)); then
    jobs=1
    test_jobs=1
  fi
  echo "$jobs $test_jobs"
  exit 0
fi

per_core=${1:-1}
mb_per_job=${2:-700}
if [ -n "${PELLOMAR_JOBS:-}" ]; then
  echo $((PELLOMAR_JOBS * per_core))
  exit 0
fi
cores=$(($(nproc) * per_core))
memory=$(available_mb)
if [ -z "$memory" ]; then
  echo "$cores"
  exit 0
fi
by_memory=$((memory / mb_per_job))
jobs=$((by_memory < cores ? by_memory : cores))
echo $((jobs > 0 ? jobs : 1))
