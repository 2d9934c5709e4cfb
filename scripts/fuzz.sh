#!/usr/bin/env bash
# Builds one libFuzzer target with clang++ in its own build folder and runs it
# for a bounded time.
#   scripts/fuzz.sh <name> <seconds> <build-dir>
# Exits 77 (skipped) when clang++ is not installed.
set -euo pipefail
name=$1
seconds=$2
build=$3
root=$(cd "$(dirname "$0")/.." && pwd)

if ! command -v clang++ >/dev/null 2>&1 || ! command -v clang >/dev/null 2>&1; then
  echo "fuzz: clang++ not found, skipped"
  exit 77
fi

if [ ! -f "$build/CMakeCache.txt" ]; then
  gen=()
  command -v ninja >/dev/null 2>&1 && gen=(-G Ninja)
  cmake -S "$root" -B "$build" "${gen[@]}" -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DZK_FUZZ=ON -DZK_TESTS=OFF -DZK_BENCH=OFF -DZK_SANITIZE=OFF >/dev/null
fi
cmake --build "$build" --target "fuzz_$name" --parallel 3

corpus="$build/corpus_$name"
mkdir -p "$corpus"
"$build/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 "$corpus"
