#!/usr/bin/env bash
# The main job: sets up, builds the release client, lays out the sample game
# folder, starts the scripted game server on 127.0.0.1 and runs the client
# against it with a full command line. The client runs until it is closed:
# once the server has played every step of its scenario (its record says
# "scenario played"), or after ZK_RUN_SECONDS seconds (default 60) at the latest, it
# gets SIGTERM, which closes its window, and it ends through its exit state.
# Then the logs are shown.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${ZK_RUN_SECONDS:-60}"
bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZK_TESTS=OFF -DZK_BENCH=OFF >/dev/null
cmake --build "$root/build/release" --parallel "$(nproc)" --target zkclient

game="$root/build/release/game"
/usr/bin/python3 "$root/sample/prepare.py" "$game" "$root/build/release/app/zkclient"

server_pid=""
client_pid=""
cleanup() {
  [ -n "$client_pid" ] && kill -TERM "$client_pid" 2>/dev/null || true
  [ -n "$server_pid" ] && kill -TERM "$server_pid" 2>/dev/null || true
  wait 2>/dev/null || true
}
trap cleanup EXIT

# The server prints its port as its first line.
coproc SERVER { exec /usr/bin/python3 "$root/tools/game_server.py" --script "$game/scenario.json" --record "$game/server_record.txt"; }
server_pid=$SERVER_PID
read -r -t 10 port <&"${SERVER[0]}"
echo "game server: 127.0.0.1:$port"

# host:port, server name, version, dump name, account, password, download
# address (none), start mode.
cd "$game"
./zkclient "127.0.0.1:$port" "Sample Server" "1.0.0" "sample" "tester" "sample-password" "" "normal" &
client_pid=$!
echo "client: running until the scenario is done, $seconds s at most"
for ((tenth = 0; tenth < seconds * 10; ++tenth)); do
  grep -q " scenario played$" "$game/server_record.txt" 2>/dev/null && break
  kill -0 "$client_pid" 2>/dev/null || break
  sleep 0.1
done
# A moment for the client to show the last answers in its logs.
sleep 1
kill -TERM "$client_pid" 2>/dev/null || true
status=0
wait "$client_pid" || status=$?
client_pid=""
echo "client: ended with status $status"

echo "----- vmc_game.log"; cat "$game/vmc_game.log" || true
echo "----- vmc_update.log (script and core log)"; cat "$game/vmc_update.log" 2>/dev/null || true
echo "----- game server record"; cat "$game/server_record.txt" 2>/dev/null || true
exit "$status"
