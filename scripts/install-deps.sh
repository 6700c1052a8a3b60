#!/usr/bin/env bash
# Installs the Debian packages the suite builds and tests with; does nothing when all are
# there. Runs apt-get update only when something is missing.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ pkg-config clang-format ccache lld git
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev libpixman-1-dev
  zlib1g-dev libisal-dev libjpeg62-turbo-dev libpng-dev libspng-dev libgif-dev
  libfreetype-dev libfontconfig-dev fonts-dejavu-core fonts-liberation2 fonts-urw-base35
  qt6-base-dev libgl-dev libxcb1-dev
  python3-fonttools xvfb xauth openbox x11-utils poppler-utils socat
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
