#!/usr/bin/env bash
# Installs, builds with AddressSanitizer + UndefinedBehaviorSanitizer and runs the whole test suite,
# then runs each fuzz target for a minute.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON -DVELMORA_BENCH=OFF
cmake --build build-asan -j2
cd build-asan
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2
cd ..
# Each fuzz target for about a minute (built with clang in build-fuzz); a failing input fails the run.
bash scripts/fuzz.sh all 60
