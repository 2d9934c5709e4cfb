#!/usr/bin/python3
"""Broken game data as a user meets it: the built client on a copy of the
sample game folder that each case breaks in one way.

  data_faults_e2e.py --client PROGRAM --root SOURCE_TREE --out FOLDER

Each case lays out the sample game folder (sample/prepare.py), breaks it,
runs the client with a full command line (the server address leads
nowhere: every case ends before a login or needs none) and checks what the
user is told, on standard error and in the game log "vmc_game.log": the
file at fault is named (for a table the row and column of the refused
value), and a start-up that cannot go on stops by itself instead of
running on into "no function" errors. The LF-only INI case checks that
the file's values reach the UI scripts, and so does the case of an INI file
saved with a byte-order mark. A pack cut short or garbled at its end names
the pack and the file in it; a missing version file is said in the game log.
"""
import argparse
import concurrent.futures
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import threading
import time

# Bounds, not pauses: a failing start-up ends within this (the error report
# tries its upload a few times first), and a running client shows the
# awaited line within it.
END_SECONDS = 90
SAMPLE_DATA = "sample/data"
PACKED = ("scripts", "settings")


def python():
    return "/usr/bin/python3"


class Game:
    """A freshly laid out sample game folder."""

    def __init__(self, root, out, name, client):
        self.root = root
        self.dir = os.path.join(out, name)
        subprocess.run([python(), os.path.join(root, "sample", "prepare.py"), self.dir, client], check=True,
                       stdout=subprocess.DEVNULL)
        self.program = os.path.join(self.dir, os.path.basename(client))

    def path(self, rel):
        return os.path.join(self.dir, rel)

    def data_members(self, leave_out=()):
        members = []
        data = os.path.join(self.root, SAMPLE_DATA)
        for folder, _dirs, files in os.walk(data):
            for name in sorted(files):
                src = os.path.join(folder, name)
                rel = os.path.relpath(src, data).replace(os.sep, "/")
                if rel.split("/", 1)[0] in PACKED and rel not in leave_out:
                    members.append({"name": "./" + rel, "file": src, "compressed": True})
        return members

    def write_pack(self, rel, members):
        subprocess.run([python(), os.path.join(self.root, "tools", "spk_writer.py"), "build", self.path(rel)],
                       input=json.dumps({"members": members}).encode(), check=True, stdout=subprocess.DEVNULL)

    def write_bundle(self, rel, entries):
        args = [python(), os.path.join(self.root, "tools", "bundle_writer.py"), "write", self.path(rel)]
        for stored, text in entries:
            args += ["--text", stored, text]
        subprocess.run(args, check=True, stdout=subprocess.DEVNULL)

    def truncate(self, rel, fraction):
        size = os.path.getsize(self.path(rel))
        os.truncate(self.path(rel), int(size * fraction))


class Run:
    """The client running in a game folder, its standard error collected."""

    def __init__(self, game):
        self.game = game
        self.lines = []
        self.lock = threading.Lock()
        self.proc = subprocess.Popen(
            [game.program, "127.0.0.1:1", "Sample Server", "1.0.0", "sample", "tester", "sample-password", "",
             "normal"],
            cwd=game.dir, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
            env=dict(os.environ, ZK_WINDOW="headless"))
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for raw in self.proc.stderr:
            with self.lock:
                self.lines.append(raw.decode("utf-8", "replace").rstrip("\n"))

    def stderr(self):
        with self.lock:
            return list(self.lines)

    def wait_end(self):
        """True when the client ended by itself within the bound."""
        try:
            self.proc.wait(timeout=END_SECONDS)
        except subprocess.TimeoutExpired:
            self.stop()
            return False
        self.reader.join(timeout=10)
        return True

    def wait_line(self, text):
        deadline = time.monotonic() + END_SECONDS
        while time.monotonic() < deadline:
            if any(text in line for line in self.stderr()):
                return True
            if self.proc.poll() is not None:
                self.reader.join(timeout=10)
                return any(text in line for line in self.stderr())
            time.sleep(0.05)
        return False

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(timeout=END_SECONDS)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.reader.join(timeout=10)

    def game_log(self):
        try:
            with open(self.game.path("vmc_game.log"), encoding="utf-8", errors="replace") as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []


# ---- the ways to break the game folder


def truncated_pack(game):
    game.truncate("paks/sample.spk", 1 / 3)


def missing_table(game):
    game.write_pack("paks/sample.spk", game.data_members(leave_out=("settings/task/taskrandrange.txt",)))


def refused_value(game):
    # Row 2 of the warrior's level table claims a negative experience; the
    # fixed table comes in an update pack, which goes before the packs.
    rel = "settings/player/playerlv/levelup_2_0.txt"
    with open(os.path.join(game.root, SAMPLE_DATA, rel), encoding="utf-8", newline="") as f:
        lines = f.read().split("\r\n")
    header = lines[0].split("\t")
    cells = lines[3].split("\t")
    cells[header.index("lv_exp_high")] = "-5"
    lines[3] = "\t".join(cells)
    game.write_pack("paks/upd0.spk", [{"name": "./" + rel, "text": "\r\n".join(lines), "compressed": True}])


def truncated_ui_bundle(game):
    game.truncate("misc/scui.cfg", 0.4)


def garbled_ui_start_script(game):
    game.write_bundle("misc/scui.cfg", [("./scripts/ui/znk_main.lua", "Login = {{{ this is no script\n")])


def ui_bundle_without_start_script(game):
    game.write_bundle("misc/scui.cfg", [("./scripts/ui/other.lua", "print('other')\n")])


def zero_bytes_after_motion_bundle(game):
    with open(game.path("misc/motion.cfg"), "ab") as f:
        f.write(b"\0\0\0")


def lf_only_ini(game):
    with open(game.path("op.ini"), "rb") as f:
        text = f.read()
    with open(game.path("op.ini"), "wb") as f:
        f.write(text.replace(b"\r\n", b"\n"))


# Start-up failures: what the user must be told, on standard error and in
# the game log alike.
FAILURES = [
    ("truncated_pack", truncated_pack,
     ["Cannot open pack ./paks/sample.spk: damaged pack"]),
    ("missing_table", missing_table,
     ["taskrandrange: cannot read ./settings/task/taskrandrange.txt: not found"]),
    ("refused_value", refused_value,
     ['PlayerLv20: ./settings/player/playerlv/levelup_2_0.txt (in pack ./paks/upd0.spk): row 2 (line 4), '
      'column "lv_exp_high": value -5 refused']),
    # The cut UI bundle loads with the records before the cut; the start
    # script lies past it.
    ("truncated_ui_bundle", truncated_ui_bundle,
     ["Bundle ./misc/scui.cfg: the walk over its records ended at byte ",
      "The UI start script ./scripts/ui/znk_main.lua did not run: the UI bundle ./misc/scui.cfg does not hold it"]),
    ("garbled_ui_start_script", garbled_ui_start_script,
     ["./scripts/ui/znk_main.lua:1: '}' expected near 'is'",
      "The UI start script ./scripts/ui/znk_main.lua from the UI bundle ./misc/scui.cfg did not run to its end"]),
    ("ui_bundle_without_start_script", ui_bundle_without_start_script,
     ["The UI start script ./scripts/ui/znk_main.lua did not run: the UI bundle ./misc/scui.cfg does not hold it"]),
]

# Start-up failures whose lines must each begin a line of their own, on
# standard error and in the game log (nothing glued in front of them), and
# the error report's message, which names the UI and the script.
WHOLE_LINES = {
    "garbled_ui_start_script": [
        "./scripts/ui/znk_main.lua:1: '}' expected near 'is'",
        "The UI start script ./scripts/ui/znk_main.lua from the UI bundle ./misc/scui.cfg did not run to its end"],
}
REPORT_MESSAGES = {
    "truncated_ui_bundle": "[error report] message: The game logic could not be started. The UI start script "
                           "./scripts/ui/znk_main.lua did not run: the UI bundle ./misc/scui.cfg does not hold it",
    "garbled_ui_start_script": "[error report] message: The game logic could not be started. The UI start "
                               "script ./scripts/ui/znk_main.lua from the UI bundle ./misc/scui.cfg did not run to "
                               "its end",
}


def check_failure(root, out, client, name, breaks, expected):
    problems = []
    game = Game(root, out, name, client)
    breaks(game)
    run = Run(game)
    if not run.wait_end():
        problems.append("the client did not end by itself: the start-up ran on")
    err, log = run.stderr(), run.game_log()
    for text in expected:
        if not any(text in line for line in err):
            problems.append("standard error lacks %r" % text)
        if not any(text in line for line in log):
            problems.append("the game log lacks %r" % text)
    for where, lines in (("standard error", err), ("the game log", log)):
        if any("no function" in line for line in lines):
            problems.append("%s shows 'no function' errors" % where)
    if any("Init application succeed." in line for line in log):
        problems.append("the game log says the start-up succeeded")
    for text in WHOLE_LINES.get(name, []):
        for where, lines in (("standard error", err), ("the game log", log)):
            if any(text in line and not line.startswith((text, "[error report] ")) for line in lines):
                problems.append("%s has %r glued onto another line" % (where, text))
    if name in REPORT_MESSAGES and not any(line.startswith(REPORT_MESSAGES[name]) for line in err):
        problems.append("the error report's message is not %r" % REPORT_MESSAGES[name])
    return problems, err, log


def check_op_ini_read(root, out, client, name, rewrite):
    problems = []
    game = Game(root, out, name, client)
    rewrite(game)
    run = Run(game)
    # The UI scripts log the register address that op.ini gives them.
    wanted = '"Login.SetRegisterURL" "http://127.0.0.1/register"'
    if not run.wait_line(wanted):
        problems.append("the UI scripts never got op.ini's register address (%s)" % wanted)
    run.stop()
    return problems, run.stderr(), run.game_log()


# ---- packs, the pack list and INI files as users damage or save them


def cut_pack_end(game):
    size = os.path.getsize(game.path("paks/sample.spk"))
    os.truncate(game.path("paks/sample.spk"), size - 16)


def garbled_pack_end(game):
    with open(game.path("paks/sample.spk"), "r+b") as f:
        f.seek(-16, os.SEEK_END)
        tail = f.read(16)
        f.seek(-16, os.SEEK_END)
        f.write(bytes(b ^ 0x5A for b in tail))


def garbled_pack_list(game):
    with open(game.path("paklist.txt"), "rb") as f:
        text = f.read()
    with open(game.path("paklist.txt"), "wb") as f:
        f.write(bytes((b * 7 + 13) & 0xFF for b in text))


# The end of the pack holds the block table: which table's file is lost
# depends on the sample data, so the line is matched by its form. Each
# pattern must match a line on standard error and in the game log.
PACK_FAULTS = [
    ("cut_pack_end", cut_pack_end,
     [r"^\S+: cannot read \./settings/\S+: damaged pack \(.*\) \(in pack \./paks/sample\.spk\)$"]),
    ("garbled_pack_end", garbled_pack_end,
     [r"^\S+: cannot read \./settings/\S+: damaged pack \(.*\) \(in pack \./paks/sample\.spk\)$"]),
    ("garbled_pack_list", garbled_pack_list,
     [r"^The pack list \./paklist\.txt opens no pack: it has no \[PakDir\] line \(garbled\?\)"]),
]


def check_pack_fault(root, out, client, name, breaks, patterns):
    problems, err, log = check_failure(root, out, client, name, breaks, [])
    for pattern in patterns:
        for where, lines in (("standard error", err), ("the game log", log)):
            if not any(re.search(pattern, line) for line in lines):
                problems.append("%s has no line like %r" % (where, pattern))
    return problems, err, log


def bom_ini(game):
    # The register address is in op.ini's first section, which a
    # byte-order mark before it would lose.
    with open(game.path("op.ini"), "rb") as f:
        text = f.read()
    with open(game.path("op.ini"), "wb") as f:
        f.write(b"\xef\xbb\xbf" + text)


def check_missing_version_ini(root, out, client):
    problems = []
    game = Game(root, out, "missing_version_ini", client)
    os.remove(game.path("version.ini"))
    run = Run(game)
    wanted = "./version.ini not found: the login sends the client version 0.0.0.0"
    deadline = time.monotonic() + END_SECONDS
    while time.monotonic() < deadline and run.proc.poll() is None and \
            not any(wanted in line for line in run.game_log()):
        time.sleep(0.05)
    run.stop()
    log = run.game_log()
    if sum(wanted in line for line in log) != 1:
        problems.append("the game log does not say once: %s" % wanted)
    return problems, run.stderr(), log


def check_zero_bytes_after_motion_bundle(root, out, client):
    """Bytes after a start-up bundle's last record: the bundle loads with
    its records, the start goes on, and the bundle and the byte where its
    walk ended are named once."""
    problems = []
    game = Game(root, out, "zero_bytes_after_motion_bundle", client)
    size = os.path.getsize(game.path("misc/motion.cfg"))
    zero_bytes_after_motion_bundle(game)
    run = Run(game)
    deadline = time.monotonic() + END_SECONDS
    while time.monotonic() < deadline and run.proc.poll() is None:
        if any("Init application succeed." in line for line in run.game_log()):
            break
        time.sleep(0.05)
    ended = run.proc.poll()
    run.stop()
    err, log = run.stderr(), run.game_log()
    if ended is not None:
        problems.append("the client ended by itself (status %d)" % ended)
    if not any("Init application succeed." in line for line in log):
        problems.append("the game log does not say the start-up succeeded")
    wanted = ("Bundle ./misc/motion.cfg: the walk over its records ended at byte %d of %d, where a record would "
              "run past the end of the file" % (size, size + 3))
    for where, lines in (("standard error", err), ("the game log", log)):
        said = sum(1 for line in lines if line.startswith(wanted))
        if said != 1:
            problems.append("%s says %r %d times, not once" % (where, wanted, said))
    return problems, err, log


def main(argv):
    parser = argparse.ArgumentParser()
    parser.add_argument("--client", required=True)
    parser.add_argument("--root", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--case", help="run only this case")
    args = parser.parse_args(argv)
    if os.path.isdir(args.out):
        shutil.rmtree(args.out)
    os.makedirs(args.out)

    cases = [(name, lambda n=name, b=breaks, e=expected: check_failure(args.root, args.out, args.client, n, b, e))
             for name, breaks, expected in FAILURES]
    cases.append(("lf_only_ini", lambda: check_op_ini_read(args.root, args.out, args.client, "lf_only_ini",
                                                          lf_only_ini)))
    cases += [(name, lambda n=name, b=breaks, p=patterns: check_pack_fault(args.root, args.out, args.client, n, b, p))
              for name, breaks, patterns in PACK_FAULTS]
    cases.append(("bom_ini", lambda: check_op_ini_read(args.root, args.out, args.client, "bom_ini", bom_ini)))
    cases.append(("missing_version_ini", lambda: check_missing_version_ini(args.root, args.out, args.client)))
    cases.append(("zero_bytes_after_motion_bundle",
                  lambda: check_zero_bytes_after_motion_bundle(args.root, args.out, args.client)))
    cases = [(name, check) for name, check in cases if not args.case or name == args.case]
    # Each case has its own game folder and client; three run at a time
    # (most of a failing case's time is the error report's upload tries).
    with concurrent.futures.ThreadPoolExecutor(max_workers=3) as pool:
        results = [(name, pool.submit(check)) for name, check in cases]
    failed = 0
    for name, future in results:
        problems, err, log = future.result()
        if problems:
            failed += 1
            print("FAIL %s" % name)
            for p in problems:
                print("  - %s" % p)
            print("  standard error (last 30 lines):")
            for line in err[-30:]:
                print("    | %s" % line)
            print("  game log:")
            for line in log[-30:]:
                print("    | %s" % line)
        else:
            print("ok   %s" % name)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
