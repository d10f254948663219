#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing KUV64 need.
# Idempotent: quiet when everything is there; refreshes the package lists only when
# something is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libx11-dev libxi-dev libfreetype-dev fonts-dejavu-core
  xvfb xauth x11-utils xdotool
  libasound2-dev libjack-jackd2-dev nettle-dev
  jackd2 alsa-utils
  clang libclang-rt-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
