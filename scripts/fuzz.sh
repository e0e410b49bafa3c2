#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ with clang's libFuzzer and the address and undefined-behaviour
# sanitizers, then runs each one for a while, starting from its committed seeds, as many side by
# side as there are cores.
#
#     scripts/fuzz.sh                   every target for 10 seconds
#     scripts/fuzz.sh 3600              every target for an hour
#     scripts/fuzz.sh 600 iso_date      one target for ten minutes
#
# Targets: money_input digits lookup_code lookup_payload settings iso_date row_json snapshot_json.
# What each run learns stays in build/fuzz/corpus/<target> for the next one; an input that breaks
# a target is written to build/fuzz/crashes/ and the script fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
clang=$(command -v "${PELLOMAR_CLANG:-clang++-14}")
build="$root/build/fuzz"
cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_COMPILER="$clang" >/dev/null
"$root/scripts/build.sh" --kind sanitized "$build"

seconds=${1:-10}
shift || true
targets=("$@")
if ((${#targets[@]} == 0)); then
  targets=(money_input digits lookup_code lookup_payload settings iso_date row_json snapshot_json)
fi
mkdir -p "$build/crashes"
# The targets run side by side, one a core: each still has its own core for its whole time.
parallel=$("$root/scripts/build-jobs.sh")
fuzz_target() {
  local target=$1
  local corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  local status=0
  ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}" \
    "$build/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$build/crashes/$target-" "$corpus" "$root/fuzz/seeds/$target" \
    2>"$build/$target.log" || status=$?
  echo "$status" >"$build/$target.status"
}
echo "fuzzing ${targets[*]} for ${seconds} s each, $parallel at a time"
for target in "${targets[@]}"; do
  rm -f "$build/$target.status"
  while (($(jobs -rp | wc -l) >= parallel)); do
    wait -n || true
  done
  fuzz_target "$target" &
done
wait
failed=0
for target in "${targets[@]}"; do
  if [ "$(cat "$build/$target.status" 2>/dev/null)" != 0 ]; then
    tail -n 40 "$build/$target.log"
    echo "fuzz_$target failed; the input is in $build/crashes/" >&2
    failed=1
    continue
  fi
  grep -E "^stat::number_of_executed_units" "$build/$target.log" | sed "s/^/$target: /" || true
done
exit "$failed"
