#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, in build-fuzz) and runs each for a while.
#   scripts/fuzz.sh [TARGET|all] [SECONDS]      default: all, 60 seconds each
# The corpus of each target grows in build-fuzz/corpus/TARGET (seeded from the module's own
# inputs); a failing input is left as build-fuzz/crash-* (see libFuzzer's output) and makes
# the script fail: turn it into a test case.
set -euo pipefail
cd "$(dirname "$0")/.."
which=${1:-all}
seconds=${2:-60}
build=build-fuzz

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DVELMORA_FUZZ=ON -DVELMORA_TESTS=OFF -DVELMORA_BENCH=OFF >/dev/null
targets=()
while read -r target seeds kept; do
  [ -n "$target" ] || continue
  if [ "$which" = all ] || [ "$which" = "$target" ]; then targets+=("$target:$seeds:$kept"); fi
done < "$build/fuzz-targets.txt"
if [ ${#targets[@]} -eq 0 ]; then
  echo "no fuzz target named $which; known: $(cut -d' ' -f1 "$build/fuzz-targets.txt" | tr '\n' ' ')" >&2
  exit 2
fi

for entry in "${targets[@]}"; do
  IFS=: read -r target seeds kept <<< "$entry"
  [ "$seeds" != - ] || seeds=
  [ "$kept" != - ] || kept=
  cmake --build "$build" -j2 --target "$target" $seeds
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  [ -z "$seeds" ] || "$build/fuzz/$seeds" "$corpus"
  # Seeds kept in the source tree are read, never written: new inputs go to the build's corpus.
  echo "== $target: $seconds s"
  (cd "$build" && ASAN_OPTIONS=detect_leaks=1:detect_odr_violation=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
     "./fuzz/$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=60 -print_final_stats=1 "corpus/$target" $kept)
done
