#!/usr/bin/env bash
# Builds one libFuzzer target with clang++ in its own build folder and runs it
# for a bounded time.
#   scripts/fuzz.sh <name> <seconds> <build-dir> [libFuzzer options...]
# The seeds are fuzz/corpus/<name>/ and what fuzz/make_seeds.py generates for
# the target; inputs the fuzzer finds collect in <build-dir>/corpus_<name>.
# A crash leaves its input in <build-dir>/artifacts_<name>/ and fails.
# Exits 77 (skipped) when clang++ is not installed.
# FUZZ_JOBS sets the build's parallel jobs (default 3).
#
#   scripts/fuzz.sh --replay <replay-program> <name> <dir>
# runs the same seeds (and <dir>/corpus_<name> when an earlier run left one)
# once through the test build's replay program instead, without clang.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

# make_seeds <name> <dir>: the generated seeds in <dir>/seeds_<name>, made
# again when the generator changed.
make_seeds() {
  local seeds="$2/seeds_$1"
  if [ ! -f "$seeds.done" ] || [ "$root/fuzz/make_seeds.py" -nt "$seeds.done" ]; then
    rm -rf "$seeds"
    mkdir -p "$seeds"
    /usr/bin/python3 "$root/fuzz/make_seeds.py" "$1" "$seeds"
    touch "$seeds.done"
  fi
}

# seed_dirs <name> <dir>: the folders of inputs of the target that exist.
seed_dirs() {
  dirs=()
  [ -d "$2/corpus_$1" ] && dirs+=("$2/corpus_$1")
  dirs+=("$2/seeds_$1")
  [ -d "$root/fuzz/corpus/$1" ] && dirs+=("$root/fuzz/corpus/$1")
  return 0
}

if [ "${1:-}" = "--replay" ]; then
  if [ $# -ne 4 ]; then
    echo "usage: $0 --replay <replay-program> <name> <dir>" >&2
    exit 2
  fi
  program=$2
  name=$3
  mkdir -p "$4"
  build=$(cd "$4" && pwd)
  # Several targets run at once; each has its own seed folder.
  make_seeds "$name" "$build"
  export TMPDIR="$build/tmp_$name"
  rm -rf "$TMPDIR"
  mkdir -p "$TMPDIR"
  seed_dirs "$name" "$build"
  exec "$program" "$name" "${dirs[@]}"
fi

if [ $# -lt 3 ]; then
  echo "usage: $0 <name> <seconds> <build-dir> [libFuzzer options...]" >&2
  exit 2
fi
name=$1
seconds=$2
build=$3
shift 3

if ! command -v clang++ >/dev/null 2>&1 || ! command -v clang >/dev/null 2>&1; then
  echo "fuzz: clang++ not found, skipped"
  exit 77
fi

mkdir -p "$build"
build=$(cd "$build" && pwd)

# Several targets may be started at once (ctest runs them in parallel): the
# configure and build steps take turns, the runs overlap.
(
  flock 9
  if [ ! -f "$build/CMakeCache.txt" ]; then
    gen=()
    command -v ninja >/dev/null 2>&1 && gen=(-G Ninja)
    cmake -S "$root" -B "$build" "${gen[@]}" -DCMAKE_BUILD_TYPE=Debug \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DZK_FUZZ=ON -DZK_TESTS=OFF -DZK_BENCH=OFF -DZK_SANITIZE=OFF >/dev/null
  fi
  cmake --build "$build" --target "fuzz_$name" --parallel "${FUZZ_JOBS:-3}"

  make_seeds "$name" "$build"
) 9>"$build/.fuzz.lock"

# The targets' scratch files go below the build folder, so that a crashed
# run leaves nothing behind elsewhere; each run starts it afresh.
export TMPDIR="$build/tmp_$name"
rm -rf "$TMPDIR"
mkdir -p "$TMPDIR"

corpus="$build/corpus_$name"
artifacts="$build/artifacts_$name"
mkdir -p "$corpus" "$artifacts"
seed_dirs "$name" "$build"

opts=()
if [ -f "$build/fuzz/fuzz_$name.args" ]; then
  while IFS= read -r line; do
    [ -n "$line" ] && opts+=("$line")
  done <"$build/fuzz/fuzz_$name.args"
fi

exec "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -error_exitcode=1 -timeout_exitcode=1 -print_final_stats=1 -artifact_prefix="$artifacts/" "${opts[@]}" "$@" "${dirs[@]}"
