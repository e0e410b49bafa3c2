#!/usr/bin/env bash
# Compiles the Windows-only files (*_win.cpp, the resource script) with Debian's mingw-w64 cross
# compiler, so that they are known to build without a Windows machine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cxx=x86_64-w64-mingw32-g++-posix
windres=x86_64-w64-mingw32-windres
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
mapfile -t files < <(cd "$root" && find app host -name '*_win.cpp' | sort)
for f in "${files[@]}"; do
  echo "mingw: $f"
  "$cxx" -std=c++20 -Wall -Wextra -Werror -D_WIN32_WINNT=0x0A00 -DUNICODE -D_UNICODE \
    -I"$root/$(dirname "$f")" -c "$root/$f" -o "$out/$(basename "$f").o"
done
# Link the host's Windows part with a stand-in main, so that every call resolves.
cat >"$out/stub.cpp" <<'STUB'
#include "WindowsHost.h"
int main() {
    attachOrOpenConsole();
    initComApartment();
    applyTitleBarTheme(nullptr);
    (void)handleColorizationMessage(nullptr);
    uninitComApartment();
    return 0;
}
STUB
"$cxx" -std=c++20 -Wall -Wextra -Werror -I"$root/host" "$out/stub.cpp" "$out/WindowsHost_win.cpp.o" \
  -ldwmapi -lole32 -ladvapi32 -o "$out/stub.exe"
if command -v "$windres" >/dev/null; then
  echo "mingw: host/Pellomar.rc"
  (cd "$root/host" && "$windres" Pellomar.rc -O coff -o "$out/Pellomar.res")
fi
# The Windows branches of the Qt-side files of the platform layer (their `#ifdef _WIN32` parts)
# need Qt for Windows, which Debian does not package: they are compiled here with the host
# compiler and its Qt headers, the branch chosen by hand, so that at least every name and type in
# them is checked.
qt_flags=$(pkg-config --cflags Qt6Core Qt6Gui)
mapfile -t branched < <(cd "$root" && grep -l '^#ifdef _WIN32' app/platform/*.cpp | grep -v '_win\.cpp$' | sort)
for f in "${branched[@]}"; do
  echo "Windows branch, host compiler: $f"
  sed 's/^#ifdef _WIN32$/#if 1/' "$root/$f" >"$out/$(basename "$f")"
  # shellcheck disable=SC2086
  c++ -std=c++20 -fsyntax-only -fPIC -Wall -Wextra -Werror -I"$root/app" $qt_flags \
    -isystem /usr/include/qcoro6 -isystem /usr/include/qcoro6/qcoro -isystem /usr/include/qcoro6/QCoro \
    "$out/$(basename "$f")"
done
echo "Windows-only files build."
