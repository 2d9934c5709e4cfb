#!/usr/bin/env bash
# The main job as a test: plays the sample scenario with the release client
# CLIENT exactly as scripts/run.sh does, in the game folder OUT/game, then
# judges the run (tools/main_job_check.py): the client's exit status, the
# server's record and the client's logs. Headless whatever the machine's
# display, so the run is the same everywhere: DISPLAY names a display that
# does not exist, as it does after a remote login ended, so the client says
# that the display cannot be opened and runs headless, and the run ends on
# its own once the scenario is played.
set -euo pipefail
client="$1" out="$2"
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/client.sh"
seconds="${ZK_RUN_SECONDS:-120}"
zk_run_seconds_valid "$seconds" || exit 2
# The first display number with neither an X server's socket nor its lock
# file (the tests' own X servers take the lowest free numbers).
display=97
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do
  display=$((display + 1))
done
export DISPLAY=":$display"
unset WAYLAND_DISPLAY ZK_WINDOW
rm -rf "$out"
mkdir -p "$out"
# The run in the background, so that a run that does not end on its own is
# seen as that, not as the test's time-out.
zk_play_main_job "$client" "$out/game" "$seconds" >"$out/run.txt" 2>&1 &
run_pid=$!
trap 'kill -TERM "$run_pid" 2>/dev/null' EXIT
limit=$(((10#$seconds + 60) * 10))
for ((tenth = 0; tenth < limit; ++tenth)); do
  kill -0 "$run_pid" 2>/dev/null || break
  sleep 0.1
done
status=0
ended=1
if kill -0 "$run_pid" 2>/dev/null; then
  ended=0
  kill -TERM "$run_pid" 2>/dev/null || true
fi
wait "$run_pid" || status=$?
trap - EXIT
cat "$out/run.txt"
if ((!ended)); then
  echo "main job: the run did not end on its own within a minute after its $seconds s"
  exit 1
fi
if ! grep -q "^window: the display cannot be opened (.*); running headless$" "$out/run.txt"; then
  echo "main job: the client did not say that it runs headless with DISPLAY=$DISPLAY"
  exit 1
fi
client_status=$(sed -n 's/^client: ended with status \([0-9]*\)$/\1/p' "$out/run.txt")
checked=0
/usr/bin/python3 "$root/tools/main_job_check.py" --status "${client_status:-$status}" --game "$out/game" || checked=$?
# The run command's own verdict must agree with the judge's.
if ((checked == 0 && status != 0)); then
  echo "main job: the run failed with status $status although the check passes"
  exit 1
fi
if ((checked == 0)) && ! grep -q "^main job: the scenario was played to its end$" "$out/run.txt"; then
  echo "main job: the run does not say that the scenario was played to its end"
  exit 1
fi
exit "$checked"
