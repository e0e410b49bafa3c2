#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; does nothing when all are there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config clang-format lld
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-pdf-dev qcoro-qt6-dev qt6-translations-l10n
  libsqlite3-dev sqlite3 nlohmann-json3-dev libzip-dev libssl-dev libqrencode-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev poppler-utils zbar-tools qtkeychain-qt6-dev libxlsxwriter-dev
  python3-openpyxl
  g++-mingw-w64-x86-64-posix
  clang-14 libclang-rt-14-dev
  fonts-noto-core
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
