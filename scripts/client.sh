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

# zk_play_main_job CLIENT GAME SECONDS: lays out the sample game folder GAME
# for the client program CLIENT, starts the scripted game server on
# 127.0.0.1 and runs the client against it with a full command line. The
# client runs until it is closed: once the server has played every step of
# its scenario (its record says "scenario played"), or after SECONDS seconds
# at the latest, it gets SIGTERM, which closes its window, and it ends
# through its exit state. Then the logs are shown. Returns the client's
# exit status.
zk_play_main_job() {
  local client="$1" game="$2" seconds="$3"
  /usr/bin/python3 "$zk_root/sample/prepare.py" "$game" "$client"

  local server_pid="" client_pid="" port="" status=0
  # The server prints its port as its first line.
  coproc SERVER { exec /usr/bin/python3 "$zk_root/tools/game_server.py" --script "$game/scenario.json" --record "$game/server_record.txt"; }
  server_pid=$SERVER_PID
  trap '[ -n "${client_pid:-}" ] && kill -TERM "$client_pid" 2>/dev/null; [ -n "${server_pid:-}" ] && kill -TERM "$server_pid" 2>/dev/null; wait 2>/dev/null' EXIT
  read -r -t 10 port <&"${SERVER[0]}"
  echo "game server: 127.0.0.1:$port"

  # host:port, server name, version, dump name, account, password, download
  # address (none), start mode.
  (cd "$game" && exec ./zkclient "127.0.0.1:$port" "Sample Server" "1.0.0" "sample" "tester" "sample-password" "" "normal") &
  client_pid=$!
  echo "client: running until the scenario is done, $seconds s at most"
  local tenth
  for ((tenth = 0; tenth < seconds * 10; ++tenth)); do
    grep -q " scenario played$" "$game/server_record.txt" 2>/dev/null && break
    kill -0 "$client_pid" 2>/dev/null || break
    sleep 0.1
  done
  # A moment for the client to show the last answers in its logs.
  sleep 1
  kill -TERM "$client_pid" 2>/dev/null || true
  wait "$client_pid" || status=$?
  client_pid=""
  echo "client: ended with status $status"
  kill -TERM "$server_pid" 2>/dev/null || true
  wait "$server_pid" 2>/dev/null || true
  server_pid=""
  trap - EXIT

  echo "----- vmc_game.log"; cat "$game/vmc_game.log" || true
  echo "----- vmc_update.log (script and core log)"; cat "$game/vmc_update.log" 2>/dev/null || true
  echo "----- game server record"; cat "$game/server_record.txt" 2>/dev/null || true
  return "$status"
}
