#!/usr/bin/env bash
# The main job: sets up, builds the release client, lays out the sample game
# folder, starts the scripted game server on 127.0.0.1 and runs the client
# against it with a full command line (scripts/client.sh). The client runs
# until the server has played its scenario, or after ZK_RUN_SECONDS seconds
# (default 60) at the latest; when it said that its window shows, it then
# runs on until the user closes it. Then the logs are shown, and whether the
# scenario was played to its end; the command fails when it was not. One run
# at a time in a checkout: a second one is refused while the first runs.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/client.sh"
# A wrong time, or another run in this checkout, is refused before the
# set-up and the build.
zk_run_seconds_valid "${ZK_RUN_SECONDS:-60}" || exit 2
mkdir -p "$root/build"
zk_lock_run "$root/build/run.lock" || exit 2
bash "$root/scripts/setup.sh"
zk_build_client "$root/build/release" OFF
status=0
zk_play_main_job "$root/build/release/app/zkclient" "$root/build/release/game" "${ZK_RUN_SECONDS:-60}" || status=$?
exit "$status"
