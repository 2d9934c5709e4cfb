#!/usr/bin/env bash
# The main job as a test: plays the sample scenario with the release client
# CLIENT exactly as scripts/run.sh does, in the game folder OUT/game, then
# judges the run (tools/main_job_check.py): the client's exit status, the
# server's record and the client's logs. Headless whatever the machine's
# display, so the run is the same everywhere.
set -euo pipefail
client="$1" out="$2"
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/client.sh"
unset DISPLAY WAYLAND_DISPLAY
rm -rf "$out"
mkdir -p "$out"
status=0
zk_play_main_job "$client" "$out/game" "${ZK_RUN_SECONDS:-120}" || status=$?
checked=0
/usr/bin/python3 "$root/tools/main_job_check.py" --status "${zk_client_status:-$status}" --game "$out/game" || checked=$?
# The run command's own verdict must agree with the judge's.
if ((checked == 0 && status != 0)); then
  echo "main job: the run failed with status $status although the check passes"
  exit 1
fi
exit "$checked"
