#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need.
# Runs apt-get update only when something is missing.
set -euo pipefail

PACKAGES=(
  cmake g++ ninja-build googletest libgtest-dev libgmock-dev libbenchmark-dev
  libssl-dev liblzo2-dev libboost-regex-dev zlib1g-dev python3 python3-lzo
  liblua5.1-0-dev libtolua++5.1-dev lua5.1 clang libclang-rt-14-dev
  libcurl4-openssl-dev nginx-light python3-pyftpdlib curl liblzma-dev xz-utils
  libsdl2-dev xvfb xauth openssl python3-cryptography binutils tzdata
  libfreetype-dev libpng-dev libbrotli-dev fonts-dejavu-core python3-pil libxtst6
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
