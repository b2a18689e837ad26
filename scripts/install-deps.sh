#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs every Debian package needed to build, run, test and package Hearthbook.
# Idempotent: does nothing when everything is already present, and refreshes
# the package lists only when something has to be installed.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libsqlite3-dev sqlite3 libsqlitecpp-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev libxkbcommon-dev
  libqt6svg6 qt6-qpa-plugins
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-liberation2 fonts-droid-fallback
  xvfb xauth
  hledger ledger
  openssl ca-certificates
  poppler-utils
  help2man desktop-file-utils appstream
)
# `--package`: also what `make package` checks the .deb with.
if [ "${1:-}" = "--package" ]; then
  PACKAGES+=(lintian dpkg-dev fakeroot)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
