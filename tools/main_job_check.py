#!/usr/bin/python3
"""Judges a played main job from what it left in its game folder: the
client's exit status, the game server's record and the client's logs (no
script error, pool leak or placeholder text of the sample string table).

    main_job_check.py --status N --game DIR
    main_job_check.py --selftest

Prints each problem found and exits with 1 when there is one."""
import argparse
import os
import re
import sys

# A record line of a request the server refused: a step that failed, a
# request whose bytes differ from what was expected, a frame it could not
# read.
REFUSED = re.compile(r" (fail\b|[\w-]*mismatch\b|bad-frame\b)")
# What a script error or a leaked pool entry leaves in the client's logs.
LOG_FAULTS = (
    ("a script error", re.compile(r"\[Client\] Error")),
    ("a Lua stack trace", re.compile(r"stack traceback:")),
    ("a pool leak", re.compile(r"Index leak")),
    # A text of the sample string table that still holds its placeholder.
    ("a placeholder text", re.compile(r"Sample text \d+")),
)
LOGS = ("vmc_game.log", "vmc_update.log")


def problems(status, record, logs):
    """What is wrong with a run: status is the client's exit status, record
    the server's record, logs a dict of log name to text."""
    found = []
    if status != 0:
        found.append(f"the client ended with status {status}")
    if not any(line.endswith(" scenario played") for line in record.splitlines()):
        found.append("the server's record lacks \"scenario played\"")
    for line in record.splitlines():
        if REFUSED.search(line):
            found.append(f"the server refused a request: {line.strip()}")
    for name, text in logs.items():
        for line in text.splitlines():
            for what, pattern in LOG_FAULTS:
                if pattern.search(line):
                    found.append(f"{name} shows {what}: {line.strip()}")
    return found


def read(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()
    except FileNotFoundError:
        return ""


def selftest():
    good_record = "c0 connected\nc0 recv 0100 | login\nc0 login ok\nc0 step 3 ok\nc0 scenario played\nc0 done\n"
    good_logs = {"vmc_game.log": "gPlayers ready\n", "vmc_update.log": "[Client] in game Aria\n"}
    cases = [
        # (what, status, record, logs, the problem expected or None)
        ("a clean run", 0, good_record, good_logs, None),
        ("a non-zero exit", 3, good_record, good_logs, "status 3"),
        ("a killed client", -15, good_record, good_logs, "status -15"),
        ("no scenario played", 0, good_record.replace("c0 scenario played\n", ""), good_logs, "scenario played"),
        ("a note that only mentions it", 0, "c0 scenario played twice\n", good_logs, "scenario played"),
        ("a failed step", 0, good_record + "c0 fail timed out waiting for 1 x {}\n", good_logs, "refused"),
        ("a login mismatch", 0, good_record + "c0 login mismatch: password\n", good_logs, "refused"),
        ("a request's bytes", 0, good_record + "c0 jump mismatch: x 5 != 7\n", good_logs, "refused"),
        ("an unreadable frame", 0, good_record + "c0 bad-frame length 9\n", good_logs, "refused"),
        ("a script error", 0, good_record,
         dict(good_logs, **{"vmc_update.log": "[Client] Error: x.lua:3: attempt to call method 'Load1Pre'\n"}),
         "script error"),
        ("a stack trace", 0, good_record, dict(good_logs, **{"vmc_update.log": "stack traceback:\n\t[C]: ?\n"}),
         "stack trace"),
        ("a leak line", 0, good_record, dict(good_logs, **{"vmc_game.log": "g_Items Index leak : 3\n"}), "pool leak"),
        ("a placeholder text", 0, good_record,
         dict(good_logs, **{"vmc_update.log": '[sample ui] event OnCombatEvent.Money "Sample text 83155" 155\n'}),
         "placeholder"),
        ("a text that only looks alike", 0, good_record,
         dict(good_logs, **{"vmc_update.log": '[sample ui] "Sample texts" 3\n'}), None),
    ]
    failed = 0
    for what, status, record, logs, expected in cases:
        got = problems(status, record, logs)
        ok = (not got) if expected is None else (len(got) == 1 and expected in got[0])
        if not ok:
            failed += 1
            print(f"FAIL {what}: {got}")
    print(f"{len(cases) - failed} of {len(cases)} cases passed")
    return 1 if failed else 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--status", type=int)
    parser.add_argument("--game")
    parser.add_argument("--selftest", action="store_true")
    args = parser.parse_args()
    if args.selftest:
        return selftest()
    if args.status is None or not args.game:
        parser.error("--status and --game are needed")
    record = read(os.path.join(args.game, "server_record.txt"))
    logs = {name: read(os.path.join(args.game, name)) for name in LOGS}
    found = problems(args.status, record, logs)
    for p in found:
        print(f"main job: {p}")
    if not found:
        print("main job: played cleanly")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
