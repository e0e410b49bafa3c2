#!/usr/bin/env bash
# Installs the Debian packages the build, the checks and the tests need, every program they call
# named here (a minimal Debian has none of them); does nothing when all are there. As a user
# other than root it installs through sudo, and says what to run when there is no sudo.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config clang-format lld git python3 unzip tzdata
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-pdf-dev qcoro-qt6-dev qt6-translations-l10n
  libsqlite3-dev sqlite3 nlohmann-json3-dev libzip-dev libssl-dev libqrencode-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev poppler-utils zbar-tools qtkeychain-qt6-dev libxlsxwriter-dev
  python3-openpyxl
  g++-mingw-w64-x86-64-posix
  clang-14 libclang-rt-14-dev
  fonts-noto-core fonts-noto-color-emoji
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
      echo "deps: these packages are missing and there is no sudo to install them; as root run: apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
      exit 1
    fi
    sudo_cmd=(sudo)
  fi
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
