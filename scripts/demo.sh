#!/usr/bin/env bash
# Installs, builds and runs the demo: the host stand-in on the demo database, opening report VEN111
# (velmora-ven111-batch, the unattended run, is built beside it).
# Options go to velmora-host (bash scripts/demo.sh --help lists them).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_TESTS=OFF
cmake --build build -j2 --target velmora velmora-host velmora-erp-gen velmora-ven111-batch
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]; then
  echo "No display here: running headless (QT_QPA_PLATFORM=offscreen). On a desktop the report window opens."
  export QT_QPA_PLATFORM=offscreen
fi
exec ./build/hostapp/velmora-host "$@"
