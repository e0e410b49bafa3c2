#!/usr/bin/env bash
# Installs what is missing, builds Pellomar and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELLOMAR_TESTS=OFF >/dev/null
"$root/scripts/build.sh" "$build" Pellomar
exec "$build/host/Pellomar" "$@"
