#!/usr/bin/env bash
# Installs, builds with AddressSanitizer + UndefinedBehaviorSanitizer and runs the whole test suite
# offscreen, then the screens' tests once more under Xvfb with a window manager, then each fuzz
# target for a minute.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# A compiler cache, where the machine has one, only shortens a rebuild.
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON -DVELMORA_BENCH=OFF "${launcher[@]}"
cmake --build build-asan -j2
cd build-asan
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2
# One at a time: two test programs on one display would take the focus from each other.
xvfb-run -a -s "-screen 0 1280x1024x24" bash ../scripts/with-window-manager.sh \
  ctest --output-on-failure -R '^tst_(dialogs|reportkit|ven111|data|host)_'
cd ..
# Each fuzz target for about a minute (built with clang in build-fuzz); a failing input fails the run.
bash scripts/fuzz.sh all 60
