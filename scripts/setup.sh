#!/usr/bin/env bash
# Installs what the build, the demo and the tests need on a Debian 12 machine (run as root).
set -euo pipefail
pkgs=(build-essential cmake ninja-build pkg-config
      qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite qt6-tools-dev qt6-tools-dev-tools
      qt6-l10n-tools qt6-translations-l10n libgl-dev
      libxlsxwriter-dev libsqlite3-dev libbenchmark-dev zlib1g-dev libfontconfig-dev
      clang libclang-rt-14-dev
      fonts-liberation fonts-dejavu-core fonts-droid-fallback poppler-utils qpdf unzip xauth xvfb openbox x11-utils
      python3-zeep libxml2-utils)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
