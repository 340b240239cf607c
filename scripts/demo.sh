#!/usr/bin/env bash
# Installs, builds and runs the demo: the host stand-in on the demo database, opening report VEN111.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_TESTS=OFF
cmake --build build -j2 --target velmora velmora-host
exec ./build/hostapp/velmora-host "$@"
