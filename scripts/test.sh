#!/usr/bin/env bash
# Sets up, builds and runs every test. ZK_BUILD chooses the build:
#   (unset)  Debug with AddressSanitizer and UndefinedBehaviorSanitizer, in build/test
#   release  optimised (RelWithDebInfo) without sanitizers, in build/release-test
#   tsan     the whole suite under ThreadSanitizer, in build/tsan
# Each first builds the release client as scripts/run.sh does, with warnings
# failing the build, and the test main_job plays the main job with it.
# ZK_JOBS sets the parallel jobs of the builds and the test run (default: all
# processors). Arguments go to ctest (e.g. -R test_item).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${ZK_JOBS:-$(nproc)}"
case "${ZK_BUILD:-}" in
  # Line tables are all the sanitizers' reports need; full debug
  # information makes every compile a quarter slower and the links several
  # times larger.
  # The benchmarks are built and run by scripts/bench.sh in a release tree;
  # under the sanitizers they would only add a tenth to the build.
  "")      dir="$root/build/test";         options=(-DCMAKE_BUILD_TYPE=Debug -DZK_SANITIZE=ON -DZK_BENCH=OFF
                                                    -DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1) ;;
  release) dir="$root/build/release-test"; options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DZK_SANITIZE=OFF) ;;
  tsan)    dir="$root/build/tsan";         options=(-DCMAKE_BUILD_TYPE=Debug -DZK_SANITIZE=OFF -DZK_TSAN=ON) ;;
  *) echo "ZK_BUILD: unknown build '${ZK_BUILD}': leave it unset or empty (the sanitizer build), or set release or tsan" >&2; exit 2 ;;
esac
source "$root/scripts/client.sh"
bash "$root/scripts/setup.sh"
# The release client, built as the run command builds it but failing on a
# warning; the test main_job plays the sample scenario with it.
client="$root/build/main-job"
zk_build_client "$client" ON
cmake -S "$root" -B "$dir" -G Ninja "${options[@]}" -DZK_WERROR=ON -DZK_MAIN_JOB_CLIENT="$client/app/zkclient"
cmake --build "$dir" --parallel "$jobs"
cd "$dir"
ctest --output-on-failure --parallel "$jobs" "$@"
