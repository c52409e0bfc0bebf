#!/usr/bin/env bash
# Installs every Debian package that building, running and testing eclipsefit needs.
# Packages already installed are skipped; apt-get runs only when something is missing.
set -euo pipefail

packages=(
  build-essential cmake make pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev qt6-svg-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libgif-dev
  libcfitsio-dev zlib1g-dev
  pybind11-dev python3-dev python3-numpy
  clang libclang-rt-14-dev
  fontconfig fonts-urw-base35 fonts-dejavu-core
  xvfb xauth xdotool x11-utils
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
$SUDO apt-get update -q
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q "${missing[@]}"
