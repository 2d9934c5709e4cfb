#!/usr/bin/env bash
# The main job: sets up, builds the release client, lays out the sample game
# folder, starts the scripted game server on 127.0.0.1 and runs the client
# against it with a full command line (scripts/client.sh). The client runs
# until the server has played its scenario, or after ZK_RUN_SECONDS seconds
# (default 60) at the latest; then the logs are shown.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/client.sh"
bash "$root/scripts/setup.sh"
zk_build_client "$root/build/release" OFF
status=0
zk_play_main_job "$root/build/release/app/zkclient" "$root/build/release/game" "${ZK_RUN_SECONDS:-60}" || status=$?
exit "$status"
