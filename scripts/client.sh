# Sourced by run.sh and test.sh: how the release client is built and how the
# main job is played, so that the test command builds and plays exactly what
# a user runs.

zk_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# zk_build_client DIR WERROR: configures and builds the release client in DIR.
# WERROR is ON or OFF: a user's build never fails on a warning (another
# compiler release warns differently); the test command's does.
zk_build_client() {
  local dir="$1" werror="$2"
  cmake -S "$zk_root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZK_TESTS=OFF -DZK_BENCH=OFF \
        -DZK_WERROR="$werror" >/dev/null
  cmake --build "$dir" --parallel "${ZK_JOBS:-$(nproc)}" --target zkclient
}

# The longest run the command waits for: a day.
zk_run_seconds_most=86400

# zk_run_seconds_valid VALUE: true for a whole number of seconds from 1 to a
# day (digits only); else says why on standard error. The digits are
# counted before they are read, so no value overflows the shell's numbers.
zk_run_seconds_valid() {
  if [[ "$1" =~ ^0*([0-9]{1,6})$ ]] && ((10#${BASH_REMATCH[1]} >= 1 && 10#${BASH_REMATCH[1]} <= zk_run_seconds_most)); then
    return 0
  fi
  echo "ZK_RUN_SECONDS is '$1': give a whole number of seconds from 1 to $zk_run_seconds_most (a day)" >&2
  return 1
}

# zk_window_possible: true when the client may open a window (a display is
# set and ZK_WINDOW is not "headless"). Whether it did, the client says
# itself: the display may not open, or SDL may take a video driver that
# shows nothing.
zk_window_possible() {
  [ "${ZK_WINDOW:-}" != "headless" ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }
}

# The line the client writes on its standard error when its window shows.
zk_window_word="window: the game shows in a window"

# zk_lock_run LOCK: takes the lock file LOCK on descriptor 9 for as long as
# this shell and what it starts run; else says that another run holds it
# and fails. Two runs in one game folder would mix their logs and records.
zk_lock_run() {
  exec 9>>"$1"
  if ! flock -n 9; then
    echo "another run command is running in this checkout (it holds $1): wait until it ends" >&2
    exec 9>&-
    return 1
  fi
}

# zk_play_main_job CLIENT GAME SECONDS: lays out the sample game folder GAME
# for the client program CLIENT, starts the scripted game server on
# 127.0.0.1 and runs the client against it with a full command line, until
# the server has played every step of its scenario (its record says
# "scenario played"), or SECONDS seconds at the latest. When the client said
# that its window shows, the user plays on: the server idles (it answers
# pings and records what comes) and the client runs until the user closes
# the window. Else (headless, or a display that could not be opened) the
# client then gets SIGTERM, which closes its window, and it ends through its
# exit state. The client's own output (its script and core log) shows while
# it runs, its standard error is kept in GAME/client_stderr.txt too; then
# the game log and the server's record are shown, and whether the scenario
# was played to its end. Sets zk_client_status to the client's exit status;
# returns it, or 1 when the client ended well but the scenario was not
# played to its end, or 2 for SECONDS out of bounds.
zk_play_main_job() {
  local client="$1" game="$2" seconds="$3"
  zk_client_status=""
  zk_run_seconds_valid "$seconds" || return 2
  seconds=$((10#$seconds))
  /usr/bin/python3 "$zk_root/sample/prepare.py" "$game" "$client"

  # A client that may show a window keeps its connection after the
  # scenario, for the user who plays on.
  local idle=()
  if zk_window_possible; then
    idle=(--until-closed)
  fi
  local server_pid="" client_pid="" port="" status=0
  # The server prints its port as its first line.
  coproc SERVER { exec /usr/bin/python3 "$zk_root/tools/game_server.py" --script "$game/scenario.json" --record "$game/server_record.txt" "${idle[@]}"; }
  server_pid=$SERVER_PID
  trap '[ -n "${client_pid:-}" ] && kill -TERM "$client_pid" 2>/dev/null; [ -n "${server_pid:-}" ] && kill -TERM "$server_pid" 2>/dev/null; wait 2>/dev/null' EXIT
  read -r -t 10 port <&"${SERVER[0]}"
  echo "game server: 127.0.0.1:$port"

  # host:port, server name, version, dump name, account, password, download
  # address (none), start mode.
  (cd "$game" && exec ./zkclient "127.0.0.1:$port" "Sample Server" "1.0.0" "sample" "tester" "sample-password" "" "normal") \
    2> >(tee "$game/client_stderr.txt" >&2) &
  client_pid=$!
  echo "client: running until the scenario is done, $seconds s at most"
  local tenth played=0
  for ((tenth = 0; tenth < seconds * 10; ++tenth)); do
    if grep -q " scenario played$" "$game/server_record.txt" 2>/dev/null; then
      played=1
      break
    fi
    kill -0 "$client_pid" 2>/dev/null || break
    sleep 0.1
  done
  # The word is written as the window opens, long before the scenario ends.
  if ((played)) && kill -0 "$client_pid" 2>/dev/null && grep -qs "^$zk_window_word" "$game/client_stderr.txt"; then
    echo "client: the scenario is played; play on in the window, and close it to end"
  else
    # A moment for the client to show the last answers in its logs.
    sleep 1
    kill -TERM "$client_pid" 2>/dev/null || true
  fi
  wait "$client_pid" || status=$?
  client_pid=""
  zk_client_status=$status
  echo "client: ended with status $status"
  kill -TERM "$server_pid" 2>/dev/null || true
  wait "$server_pid" 2>/dev/null || true
  server_pid=""
  trap - EXIT

  # The script and core log (vmc_update.log) was the client's output above.
  echo "----- vmc_game.log"; cat "$game/vmc_game.log" || true
  echo "----- game server record"; cat "$game/server_record.txt" 2>/dev/null || true
  echo "-----"
  if grep -q " scenario played$" "$game/server_record.txt" 2>/dev/null; then
    echo "main job: the scenario was played to its end"
  else
    local last total
    last=$(grep -o " step [0-9]* ok$" "$game/server_record.txt" 2>/dev/null | tail -n 1 | grep -o "[0-9]*" || true)
    total=$(/usr/bin/python3 -c 'import json, sys; print(len(json.load(open(sys.argv[1]))["steps"]))' "$game/scenario.json" 2>/dev/null || echo "?")
    # Steps count from 0.
    echo "main job: the scenario was NOT played to its end ($(( ${last:--1} + 1 )) of $total steps played)"
    ((status != 0)) || status=1
  fi
  echo "main job: the script and core log is $game/vmc_update.log"
  return "$status"
}
