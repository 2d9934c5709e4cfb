#!/usr/bin/env bash
# Sets up, builds the release client and runs its main job.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZK_TESTS=OFF
cmake --build "$root/build/release" --parallel "$(nproc)"
exec "$root/build/release/app/zkclient" "$@"
