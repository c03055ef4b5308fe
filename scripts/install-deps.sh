#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages fitlens needs to build, test, package and take screenshots.
set -euo pipefail
pkgs=(cmake gcc g++ clang libclang-rt-14-dev ninja-build pkg-config git
      qt6-base-dev qt6-tools-dev qt6-svg-dev libqt6opengl6-dev qt6-qpa-plugins libqcustomplot-dev libgl-dev
      libgtest-dev libgmock-dev googletest libbenchmark-dev
      fonts-liberation2 fonts-dejavu-core clang-format xvfb xauth chromium
      dpkg-dev desktop-file-utils appstream groff-base shared-mime-info libglib2.0-bin libxml2-utils)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q "${missing[@]}"
