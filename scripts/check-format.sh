#!/usr/bin/env bash
# Fails when a tracked .cpp or .h file differs from what clang-format makes of it (with the
# repo's .clang-format), and names those files. With --fix it formats them in place instead.
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-}" in
  --fix) mode=(-i) ;;
  "") mode=(--dry-run --Werror) ;;
  *) echo "usage: $0 [--fix]" >&2; exit 2 ;;
esac
count=$(git ls-files -- '*.cpp' '*.h' | wc -l)
# One clang-format process per batch of files: starting it costs more than formatting a file.
if out=$(git ls-files -z -- '*.cpp' '*.h' |
         xargs -0 -r -n 40 -P "$(nproc)" clang-format "${mode[@]}" 2>&1); then
  if [ "${mode[0]}" = -i ]; then
    echo "format: ${count} files formatted."
  else
    echo "format: ${count} files as clang-format writes them."
  fi
  exit 0
fi
if bad=$(echo "$out" | grep -oE '^[^:]+\.(cpp|h):[0-9]+:[0-9]+: error' | cut -d: -f1 | sort -u) &&
   [ -n "$bad" ]; then
  echo "not formatted as clang-format writes them (scripts/check-format.sh --fix):" >&2
  echo "$bad" | sed 's/^/  /' >&2
else
  echo "$out" >&2
fi
exit 1
