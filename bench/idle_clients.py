#!/usr/bin/python3
"""Idle clients: what headless clients cost while they stand in the game.

  idle_clients.py [--client PATH] [--counts 1,100] [--seconds S] [--rows FILE]

Lays out the sample game folder once (sample/prepare.py), starts one scripted
game server (tools/game_server.py) whose every connection logs in, enters the
sample valley, brings three NPCs into view and then sends nothing more, and
starts each count of headless clients against it, every client in a folder
of its own (links to the laid-out files, its own logs and settings). Once
the server has brought every client that far and the clients have had a
moment to settle, it measures over a fixed window:

  CPU      utime + stime of /proc/PID/stat (all threads of the process),
           as a percentage of one core
  memory   VmRSS and VmHWM of /proc/PID/status

and prints one row per figure beside its goal, in the columns of
scripts/bench.sh. With --rows the rows are also written as JSON for it.
Run it on the cores meant for it (taskset); the figures are the machine's
of the moment.
"""
import argparse
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
PYTHON = "/usr/bin/python3"

# Goals: one idle client below half a percent of a core; a hundred of them
# below one core together; each below 30 MB resident.
GOAL_ONE_CPU = 0.5
GOAL_ALL_CPU = 100.0
GOAL_RSS_MB = 30.0

CLK_TCK = os.sysconf("SC_CLK_TCK")
IDLE_NOTE = "idle in view"


def idle_scenario():
    """The sample scenario as far as the map is loaded, then NPCs in view and
    silence until the client closes."""
    sys.path.insert(0, os.path.join(ROOT, "sample"))
    import prepare  # noqa: E402  (the sample's own steps and objects)

    steps = []
    for step in prepare.SCENARIO["steps"]:
        steps.append(step)
        if step == {"expect": {"request": "MapLReady"}}:
            break
    else:
        raise SystemExit("the sample scenario no longer waits for the map to load")
    steps.append({"send": [prepare.npc_enters(prepare.WOLF_ID, 3, 10, 8400, 8200, 49152),
                           prepare.npc_enters(prepare.BOAR_ID, 4, 14, 7600, 8300, 16384),
                           prepare.npc_enters(prepare.KEEPER_ID, 5, 30, 8100, 7700, 0)]})
    steps.append({"note": IDLE_NOTE})
    steps.append({"wait_close": True})
    # The idle connection must outlast any measurement.
    return {"timeout": 24 * 3600, "steps": steps}


def cpu_ticks(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    # After the command: state is field 3, utime 14 and stime 15.
    return int(fields[11]) + int(fields[12])


def memory_kb(pid):
    found = {}
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            key, _, value = line.partition(":")
            if key in ("VmRSS", "VmHWM"):
                found[key] = int(value.split()[0])
    return found.get("VmRSS", 0), found.get("VmHWM", 0)


def thread_ticks(pid):
    out = {}
    for tid in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/stat" % (pid, tid)) as f:
                text = f.read()
        except OSError:
            continue
        name = text[text.index("(") + 1:text.rindex(")")]
        fields = text.rsplit(")", 1)[1].split()
        switches = 0
        try:
            with open("/proc/%d/task/%s/status" % (pid, tid)) as f:
                for line in f:
                    if line.startswith("voluntary_ctxt_switches:"):
                        switches = int(line.split()[1])
        except OSError:
            pass
        out[tid] = (name, int(fields[11]) + int(fields[12]), switches)
    return out


def client_folder(game, folder, program):
    os.makedirs(folder)
    for name in os.listdir(game):
        if name == os.path.basename(program) or name.endswith(".log") or name == "scenario.json":
            continue
        os.symlink(os.path.join(game, name), os.path.join(folder, name))
    # The program itself as a hard link (a copy where that fails): it finds
    # its folder through its own path, which a symbolic link would lead back
    # to the shared one.
    target = os.path.join(folder, os.path.basename(program))
    try:
        os.link(os.path.join(game, os.path.basename(program)), target)
    except OSError:
        shutil.copy2(os.path.join(game, os.path.basename(program)), target)
    return target


def count_notes(record):
    try:
        with open(record, encoding="utf-8", errors="replace") as f:
            return sum(1 for line in f if line.rstrip("\n").endswith(" " + IDLE_NOTE))
    except OSError:
        return 0


def run_count(work, game, program, count, seconds, settle, start_timeout):
    scenario = os.path.join(work, "idle_%d.json" % count)
    record = os.path.join(work, "record_%d.txt" % count)
    with open(scenario, "w", encoding="utf-8") as f:
        json.dump(idle_scenario(), f)
    server = subprocess.Popen([PYTHON, os.path.join(ROOT, "tools", "game_server.py"), "--script", scenario,
                               "--record", record], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    clients = []
    try:
        port = int(server.stdout.readline().strip())
        env = dict(os.environ, ZK_WINDOW="headless")
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        for i in range(count):
            folder = os.path.join(work, "n%d" % count, "c%d" % i)
            exe = client_folder(game, folder, program)
            home = os.path.join(folder, "home")
            os.makedirs(home)
            cenv = dict(env, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"))
            with open(os.path.join(folder, "stdout.txt"), "w") as out:
                clients.append(subprocess.Popen(
                    [exe, "127.0.0.1:%d" % port, "Sample Server", "1.0.0", "sample", "tester", "sample-password",
                     "", "normal"], cwd=folder, env=cenv, stdout=out, stderr=subprocess.STDOUT))
        deadline = time.monotonic() + start_timeout
        while count_notes(record) < count:
            if time.monotonic() > deadline:
                raise SystemExit("only %d of %d clients reached the game in %d s (record: %s)"
                                 % (count_notes(record), count, start_timeout, record))
            for c in clients:
                if c.poll() is not None:
                    raise SystemExit("a client ended with status %d before reaching the game" % c.returncode)
            time.sleep(0.2)
        time.sleep(settle)

        pids = [c.pid for c in clients]
        threads_before = thread_ticks(pids[0])
        before = [cpu_ticks(p) for p in pids]
        t0 = time.monotonic()
        time.sleep(seconds)
        after = [cpu_ticks(p) for p in pids]
        elapsed = time.monotonic() - t0
        threads_after = thread_ticks(pids[0])
        for c in clients:
            if c.poll() is not None:
                raise SystemExit("a client ended with status %d while idle" % c.returncode)
        memory = [memory_kb(p) for p in pids]

        per_client = [100.0 * (a - b) / CLK_TCK / elapsed for a, b in zip(after, before)]
        threads = []
        for tid, (name, ticks, switches) in sorted(threads_after.items(), key=lambda t: int(t[0])):
            _, ticks0, switches0 = threads_before.get(tid, (name, 0, 0))
            threads.append("%s %.2f%% %.0f sleeps/s" % (name, 100.0 * (ticks - ticks0) / CLK_TCK / elapsed,
                                                      (switches - switches0) / elapsed))
        sys.stderr.write("%d client(s), %.1f s: first client's threads (main first): %s\n"
                         % (count, elapsed, ", ".join(threads)))
        rss = max(m[0] for m in memory) / 1024.0
        hwm = max(m[1] for m in memory) / 1024.0
        if count == 1:
            return [("1 client CPU %", per_client[0], GOAL_ONE_CPU),
                    ("1 client resident MB", rss, GOAL_RSS_MB),
                    ("1 client peak resident MB", hwm, GOAL_RSS_MB)]
        return [("%d clients CPU %% together" % count, sum(per_client), GOAL_ALL_CPU),
                ("%d clients largest CPU %%" % count, max(per_client), GOAL_ONE_CPU),
                ("%d clients largest resident MB" % count, rss, GOAL_RSS_MB),
                ("%d clients largest peak MB" % count, hwm, GOAL_RSS_MB)]
    finally:
        for c in clients:
            if c.poll() is None:
                c.send_signal(signal.SIGTERM)
        end = time.monotonic() + 15
        for c in clients:
            try:
                c.wait(timeout=max(0.1, end - time.monotonic()))
            except subprocess.TimeoutExpired:
                c.kill()
                c.wait()
        server.terminate()
        try:
            server.wait(timeout=5)
        except subprocess.TimeoutExpired:
            server.kill()
            server.wait()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--client", default=os.path.join(ROOT, "build", "release", "app", "zkclient"))
    parser.add_argument("--counts", default="1,100")
    parser.add_argument("--seconds", type=float, default=20.0, help="the measured window")
    parser.add_argument("--settle", type=float, default=3.0, help="pause between the last arrival and the window")
    parser.add_argument("--start-timeout", type=float, default=180.0)
    parser.add_argument("--rows", help="write the rows as JSON to this file")
    args = parser.parse_args()
    program = os.path.abspath(args.client)
    if not os.access(program, os.X_OK):
        raise SystemExit("no client program at %s" % program)

    rows = []
    with tempfile.TemporaryDirectory(prefix="zk_idle_") as work:
        game = os.path.join(work, "game")
        subprocess.run([PYTHON, os.path.join(ROOT, "sample", "prepare.py"), game, program], check=True,
                       stdout=subprocess.DEVNULL)
        for count in (int(c) for c in args.counts.split(",") if c.strip()):
            rows += run_count(work, game, program, count, args.seconds, args.settle, args.start_timeout)

    width = max(len(r[0]) for r in rows)
    print("%-12s %-*s %12s %12s %8s" % ("program", width, "benchmark", "value", "goal", "of goal"))
    for name, value, goal in rows:
        print("%-12s %-*s %12.3g %12.3g %7.2fx" % ("idle_clients", width, name, value, goal, value / goal))
    if args.rows:
        with open(args.rows, "w", encoding="utf-8") as f:
            json.dump([{"program": "idle_clients", "name": n, "value": v, "goal": g} for n, v, g in rows], f)
    return 0


if __name__ == "__main__":
    sys.exit(main())
