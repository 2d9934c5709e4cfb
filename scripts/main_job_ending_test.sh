#!/usr/bin/env bash
# How the main job ends, played as scripts/run.sh plays it (scripts/client.sh)
# with the release client CLIENT, in OUT:
#  - a time that is not a whole number of seconds from 1 to a day is
#    refused with a message, before anything starts;
#  - a second run command while one runs in the same checkout is refused
#    with a message before its set-up (run.sh on a copy of the scripts);
#  - headless, a time too short for the scenario ends the client, the run
#    says the scenario was not played to its end and fails, and each log is
#    shown once;
#  - in a window (on an Xvfb of the test's own; skipped when Xvfb is not
#    installed) the client says that its window shows and stays after the
#    scenario, the server answering it, until the user closes the window
#    (the window manager's close, sent through the X server); then the
#    scripts heard of the close once, and the run says the scenario was
#    played and succeeds.
set -uo pipefail
client="$1" out="$2"
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/client.sh"
rm -rf "$out"
mkdir -p "$out"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
# wait_until SECONDS COMMAND...: true once COMMAND succeeds, polled.
wait_until() {
  local limit=$(($1 * 10)) i
  shift
  for ((i = 0; i < limit; ++i)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

echo "== times that are not a whole number of seconds from 1 to a day"
# Beyond a day, and beyond what the shell's numbers hold.
for value in 1.5 abc "" 0 -3 "7 " "08x" 86401 999999999999999999 99999999999999999999; do
  output=$(zk_play_main_job "$client" "$out/refused" "$value" 2>&1)
  status=$?
  [ "$status" -eq 2 ] || fail "ZK_RUN_SECONDS='$value' ended with $status, not 2"
  grep -qF "ZK_RUN_SECONDS is '$value': give a whole number of seconds from 1 to 86400 (a day)" <<<"$output" ||
    fail "ZK_RUN_SECONDS='$value' without the message: $output"
  [ ! -e "$out/refused" ] || fail "ZK_RUN_SECONDS='$value' still laid out the game folder"
done
for value in 1 0060 86400 00000000000000000000086400; do
  zk_run_seconds_valid "$value" 2>/dev/null || fail "ZK_RUN_SECONDS='$value' is refused"
done

echo "== a second run command while one runs in the checkout"
# run.sh and its scripts in a checkout of their own, whose set-up only
# says that it ran: the first run holds the lock the test takes here.
fake="$out/checkout"
mkdir -p "$fake/scripts" "$fake/build"
cp "$root/scripts/run.sh" "$root/scripts/client.sh" "$fake/scripts/"
printf 'echo "set-up ran"; exit 7\n' >"$fake/scripts/setup.sh"
exec 8>>"$fake/build/run.lock"
flock -n 8 || fail "the test cannot take the run lock"
output=$(bash "$fake/scripts/run.sh" 2>&1)
status=$?
[ "$status" -eq 2 ] || fail "the second run ended with $status, not 2: $output"
grep -qF "another run command is running in this checkout (it holds $fake/build/run.lock)" <<<"$output" ||
  fail "the second run without the message: $output"
grep -q "set-up ran" <<<"$output" && fail "the second run started its set-up"
exec 8>&-
# The first run over, the next one goes on to its set-up.
output=$(bash "$fake/scripts/run.sh" 2>&1)
status=$?
{ [ "$status" -eq 7 ] && grep -q "set-up ran" <<<"$output"; } || fail "the run after the first one ended with $status: $output"

echo "== headless, two seconds: the scenario is not played to its end"
(unset DISPLAY WAYLAND_DISPLAY; zk_play_main_job "$client" "$out/short" 2) >"$out/short.txt" 2>&1
status=$?
[ "$status" -ne 0 ] || fail "a scenario cut short ended with status 0"
grep -q "^main job: the scenario was NOT played to its end ([0-9]* of [0-9]* steps played)$" "$out/short.txt" ||
  fail "no word that the scenario was cut short"
grep -q "^main job: the scenario was played to its end$" "$out/short.txt" && fail "says the scenario was played"
# Each log once: the game log and the record once each; the script log was
# the client's own output, so no line of it shows more often than it is in
# the log.
for header in "----- vmc_game.log" "----- game server record"; do
  [ "$(grep -cxF -- "$header" "$out/short.txt")" -eq 1 ] || fail "'$header' is not shown exactly once"
done
grep -q "^----- vmc_update.log" "$out/short.txt" && fail "the script log is shown a second time"
first_game_line=$(head -n 1 "$out/short/vmc_game.log")
[ -n "$first_game_line" ] || fail "the game log is empty"
[ "$(grep -cxF -- "$first_game_line" "$out/short.txt")" -eq 1 ] || fail "'$first_game_line' is not shown once"
script_line=$(sed -n '1s/^.* -> //p' "$out/short/vmc_update.log")
if [ -n "$script_line" ]; then
  in_log=$(sed 's/^.* -> //' "$out/short/vmc_update.log" | grep -cxF -- "$script_line")
  [ "$(grep -cxF -- "$script_line" "$out/short.txt")" -eq "$in_log" ] || fail "'$script_line' is shown more often than logged"
fi

echo "== in a window: the client stays until the user closes it"
if ! command -v Xvfb >/dev/null; then
  echo "Xvfb is not installed: the window's case is skipped"
else
  Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$out/display" 2>"$out/xvfb.log" &
  xvfb_pid=$!
  trap 'kill -TERM "$xvfb_pid" 2>/dev/null; [ -n "${play_pid:-}" ] && kill -TERM "$play_pid" 2>/dev/null; wait' EXIT
  if ! wait_until 15 grep -q . "$out/display"; then
    fail "Xvfb did not start"
  else
    display=":$(head -n 1 "$out/display")"
    (export DISPLAY="$display"; unset WAYLAND_DISPLAY ZK_WINDOW; zk_play_main_job "$client" "$out/window" 120) >"$out/window.txt" 2>&1 &
    play_pid=$!
    record="$out/window/server_record.txt"
    if ! wait_until 150 grep -qs " scenario played$" "$record"; then
      fail "the scenario was not played in the window"
    else
      # The client pings every few seconds: three pings after the scenario
      # (more than the one second the headless run waits) with the client
      # still there and the server still serving it.
      pinged_on() { [ "$(sed -n '/ scenario played$/,$p' "$record" | grep -c " | ping ")" -ge 3 ]; }
      wait_until 60 pinged_on || fail "no pings after the scenario: the client left"
      kill -0 "$play_pid" 2>/dev/null || fail "the run ended before the window was closed"
      grep -q " fail \| peer-closed$" "$record" && fail "the connection ended: $(grep " fail \| peer-closed$" "$record")"
      grep -q "^client: the scenario is played; play on in the window, and close it to end$" "$out/window.txt" ||
        fail "no word to play on"
      grep -q "^$zk_window_word" "$out/window/client_stderr.txt" || fail "the client did not say that its window shows"
      /usr/bin/python3 "$root/tests/support/x_close_window.py" "$display" 400 300 --window-manager ||
        fail "the window manager's close not sent"
    fi
    wait_until 30 eval '! kill -0 "$play_pid" 2>/dev/null' || fail "the client did not end when its window was closed"
    wait "$play_pid"
    status=$?
    play_pid=""
    [ "$status" -eq 0 ] || fail "the run in a window ended with $status"
    grep -q "^main job: the scenario was played to its end$" "$out/window.txt" || fail "no word that the scenario was played"
    closes=$(grep -c "MainUI.OnClose" "$out/window/vmc_update.log")
    [ "$closes" -eq 1 ] || fail "the scripts heard of the window's close $closes times, not once"
  fi
fi

if ((failures > 0)); then
  echo "$failures check(s) failed; the runs' output is in $out"
  exit 1
fi
echo "all checks passed"
