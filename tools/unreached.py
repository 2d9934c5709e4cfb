#!/usr/bin/python3
"""The product's functions the client program never reaches.

The test build links the client once more from the same libraries with the
linker's garbage collection (tests/CMakeLists.txt, target zk_reach_client):
every function is compiled into a section of its own, the linker keeps what
the entry point, the constructors, the exported functions and everything
they refer to need (Lua-bound functions through the package's registration,
message handlers through their tables, virtual functions through the
vtables of objects the program makes), and removes the rest. This tool turns
the linker's record of removed sections into the list of our own functions
nothing reaches and compares it with a file of reasons, one line per
function:

    <demangled signature>\t<reason>

sorted by signature. Every listed function needs a reason a reader accepts
(only a tool or the debugger calls it, it is kept for a library the program
does not have, nothing is meant to call it).

  unreached.py link LOG -- LINK COMMAND...
      runs the link, writes the removed sections and the kept symbols of
      the linked program to LOG, passes the linker's other output through
  unreached.py list --log LOG [--by-folder]
      prints our unreached functions (with --by-folder, grouped by the source
      folder of their object)
  unreached.py check --log LOG --reasons FILE
      fails on an unreached function the file does not list or lists without
      a reason; a listed function that is now reached or gone is reported, and the
      check still passes ("update" drops it)
  unreached.py update --log LOG --reasons FILE
      rewrites FILE with today's list: reasons are kept, new functions get
      the placeholder reason, which "check" rejects, and functions now
      reached or gone are dropped
  unreached.py --selftest
"""

import os
import re
import subprocess
import sys
import tempfile

PLACEHOLDER = "(reason needed)"
# A reason that starts so names a function the program should call and does
# not yet: a call owed, not a reason, so the check fails on it and names the
# call.
OPEN = "to join: "
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# "<ld>: removing unused section '<section>' in file '<object>'" (GNU ld);
# gold says "... unused section from '<section>' ...".
_REMOVED = re.compile(r"removing unused section (?:from )?'([^']*)' in file '([^']*)'")
# Our libraries are the layers' archives libzk_<layer>.a; the program's own
# object is main.cpp.o.
_OUR_ARCHIVE = re.compile(r"(?:^|/)libzk_[a-z0-9_]+\.a\((.*)\)$")
_OUR_OBJECT = re.compile(r"(?:^|/)(main\.cpp\.o)$")
# Sections of code; the rest (data, exception tables) is not listed.
_TEXT_PREFIXES = (".text.unlikely.", ".text.hot.", ".text.startup.", ".text.exit.", ".text.")
# Outside code instantiated in our objects (templates and inline functions of
# the standard library and the compiler's runtime) is not ours.
_OUTSIDE_NAMESPACES = ("std", "__gnu_cxx", "__cxxabiv1", "testing")
# Names the C headers of outside libraries define inline.
_OUTSIDE_C_PREFIXES = ("__", "SDL_")


def first_component(mangled):
    """The outermost name of a mangled C++ function's qualified name
    ("std" for the standard library), or None for a C name."""
    if not mangled.startswith("_Z"):
        return None
    s = mangled[2:]
    if s.startswith(("T", "G")):  # thunks, guard variables, TLS wrappers
        return "<special>"
    while s and s[0] in "ZNLKVrRO":
        s = s[1:]
    if s.startswith("St") or (len(s) > 1 and s[0] == "S" and s[1] in "absiod"):
        return "std"
    m = re.match(r"(\d+)", s)
    if not m:
        return "<unknown>"
    n = int(m.group(1))
    return s[len(m.group(1)):len(m.group(1)) + n]


def demangle_all(names):
    if not names:
        return {}
    out = subprocess.run(["c++filt"], input="\n".join(names) + "\n",
                         capture_output=True, text=True, check=True).stdout.splitlines()
    if len(out) != len(names):
        raise RuntimeError("c++filt returned %d names for %d" % (len(out), len(names)))
    return dict(zip(names, out))


_CLONE = re.compile(r"( \[clone [^\]]*\])+$")


def normalise(demangled):
    """One name for the pieces and copies the compiler makes of a function:
    its clones (constant-propagated, split, cold parts) and, for
    constructors and destructors, their complete, base and deleting forms
    all read the same once demangled."""
    return _CLONE.sub("", demangled)


def section_symbol(section):
    # GNU ld names a section of a COMDAT group (an inline function or a
    # template instantiation) "<section>[<group signature>]".
    section = re.sub(r"\[[^\]]*\]$", "", section)
    for prefix in _TEXT_PREFIXES:
        if section.startswith(prefix):
            return section[len(prefix):]
    return None


def our_object(path):
    """The object's file name when it is one of ours, else None."""
    m = _OUR_ARCHIVE.search(path) or _OUR_OBJECT.search(path)
    return m.group(1) if m else None


def read_log(lines):
    """(removed, kept): removed is a list of (symbol, object) of our code
    sections the linker removed; kept the set of symbols of the program."""
    removed, kept = [], set()
    for line in lines:
        line = line.rstrip("\n")
        if line.startswith(("kept ", "inlined ")):
            kept.add(line.split(" ", 1)[1])
            continue
        m = _REMOVED.search(line)
        if not m:
            continue
        symbol = section_symbol(m.group(1))
        obj = our_object(m.group(2))
        if symbol and obj:
            removed.append((symbol, obj))
    return removed, kept


def ours(symbol, obj, source_index):
    """Whether a removed function is our own code: outside namespaces,
    thunks and the C headers' inline functions are not, nor what the binding
    generator writes."""
    if obj.startswith("tolua_") and obj[:-len(".o")] not in source_index:
        return False
    first = first_component(symbol)
    if first is None:
        return not symbol.startswith(_OUTSIDE_C_PREFIXES)
    return first not in _OUTSIDE_NAMESPACES and not first.startswith("<")


def source_index(root):
    """Source file name -> its top folder in the repository."""
    index = {}
    for top in sorted(os.listdir(root)):
        if top in ("build", "tests", "fuzz", "bench", "tools") or top.startswith("."):
            continue
        path = os.path.join(root, top)
        if not os.path.isdir(path):
            continue
        for dirpath, _, files in os.walk(path):
            rel = os.path.relpath(dirpath, root).split(os.sep)
            # The logic layer's modules are folders of their own.
            folder = "/".join(rel[:2]) if top == "logic" and len(rel) > 1 else top
            for f in files:
                if f.endswith((".cpp", ".c")):
                    index.setdefault(f, folder)
    return index


# A unity unit's object (cmake/zk.cmake) is named after the unit, which
# tools/unity_check.py names after the folder of its sources:
# "unity_logic-player-0_cxx.cxx.o" holds sources of logic/player.
_UNIT_OBJECT = re.compile(r"^unity_([a-z0-9_-]+)-\d+_cxx\.cxx\.o$")


def object_folder(obj, index):
    """The source folder of one of our objects ("?" when unknown)."""
    m = _UNIT_OBJECT.match(obj)
    if m:
        return m.group(1).replace("-", "/")
    return index.get(obj[:-len(".o")], "?") if obj.endswith(".o") else "?"


def unreached(lines, root=ROOT):
    """{signature: folder} of our functions the program does not reach."""
    removed, kept = read_log(lines)
    index = source_index(root) if os.path.isdir(root) else {}
    candidates = [(s, o) for s, o in removed if ours(s, o, index)]
    names = demangle_all(sorted({s for s, _ in candidates} | kept))
    kept_names = {normalise(names[k]) for k in kept}
    result = {}
    for symbol, obj in candidates:
        name = normalise(names[symbol])
        if name in kept_names:
            continue  # another form of it is in the program
        folder = object_folder(obj, index)
        result.setdefault(name, folder)
    return result


def read_reasons(path):
    """{signature: reason}; lines starting with '#' are the file's notes."""
    reasons, notes = {}, []
    if not os.path.exists(path):
        return reasons, notes
    with open(path, encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line.strip():
                continue
            if line.startswith("#"):
                notes.append(line)
                continue
            signature, tab, reason = line.partition("\t")
            if not tab:
                raise ValueError("%s:%d: no tab between signature and reason" % (path, n))
            reasons[signature] = reason.strip()
    return reasons, notes


def write_reasons(path, reasons, notes):
    with open(path, "w", encoding="utf-8") as f:
        for note in notes:
            f.write(note + "\n")
        for signature in sorted(reasons):
            f.write("%s\t%s\n" % (signature, reasons[signature]))


def compare(found, reasons):
    """(missing, unexplained, reached): functions the file does not list,
    listed without a reason, and listed but now reached or gone."""
    missing = sorted(s for s in found if s not in reasons)
    unexplained = sorted(s for s in found
                         if s in reasons and (reasons[s] in ("", PLACEHOLDER) or reasons[s].startswith(OPEN)))
    reached = sorted(s for s in reasons if s not in found)
    return missing, unexplained, reached


def check(found, reasons_path, out=sys.stdout):
    reasons, _ = read_reasons(reasons_path)
    missing, unexplained, reached = compare(found, reasons)
    rel = os.path.relpath(reasons_path, ROOT) if reasons_path.startswith(ROOT) else reasons_path
    for s in reached:
        out.write("no longer unreached (reached or removed; update drops it): %s\n" % s)
    for s in missing:
        out.write("NEW unreached function [%s]: %s\n" % (found[s], s))
    for s in unexplained:
        if reasons[s].startswith(OPEN):
            out.write("NOT JOINED [%s]: %s (%s)\n" % (found[s], s, reasons[s][len(OPEN):]))
        else:
            out.write("NO REASON for unreached function [%s]: %s\n" % (found[s], s))
    if missing or unexplained:
        out.write("%d unreached function(s) without a reason in %s: call them where the "
                  "program should, remove them, or run 'tools/unreached.py update' and give "
                  "each its reason.\n" % (len(missing) + len(unexplained), rel))
        return 1
    out.write("%d unreached functions, each with its reason.\n" % len(found))
    return 0


def update(found, reasons_path, out=sys.stdout):
    reasons, notes = read_reasons(reasons_path)
    missing, _, reached = compare(found, reasons)
    fresh = {s: reasons.get(s, PLACEHOLDER) for s in found}
    write_reasons(reasons_path, fresh, notes)
    for s in reached:
        out.write("dropped (reached or removed): %s\n" % s)
    for s in missing:
        out.write("added, give its reason: %s\n" % s)
    return 0


_DIE = re.compile(r"^\s*<\d+><([0-9a-f]+)>: Abbrev Number: \d+ \((DW_TAG_\w+)\)")
_ATTR = re.compile(r"^\s*<[0-9a-f]+>\s+(DW_AT_\w+)\s*: (.*)$")


def inlined_functions(lines):
    """Mangled names of the functions the compiler copied inline into code
    the program keeps, from the program's debug information as
    "readelf --debug-dump=info" prints it: a function inlined into all its
    callers leaves an unused body, which the linker removes, yet it runs.
    An inlined copy inside a removed function has its address resolved to 0
    and does not count."""
    dies = {}  # offset -> [tag, origin, declaration it completes, linkage name, pc]
    current = None
    for line in lines:
        m = _DIE.match(line)
        if m:
            current = [m.group(2), None, None, None, None]
            dies[int(m.group(1), 16)] = current
            continue
        m = _ATTR.match(line)
        if not m or current is None:
            continue
        attr, value = m.group(1), m.group(2).strip()
        if attr in ("DW_AT_abstract_origin", "DW_AT_specification"):
            ref = re.match(r"<0x([0-9a-f]+)>", value)
            if ref:
                current[1 if attr == "DW_AT_abstract_origin" else 2] = int(ref.group(1), 16)
        elif attr in ("DW_AT_linkage_name", "DW_AT_MIPS_linkage_name"):
            current[3] = value.rsplit(": ", 1)[-1].strip()
        elif attr in ("DW_AT_entry_pc", "DW_AT_low_pc"):
            try:
                pc = int(value.split()[0], 16)
            except ValueError:
                continue
            if current[4] is None or attr == "DW_AT_entry_pc":
                current[4] = pc
    names = set()
    for die in dies.values():
        if die[0] != "DW_TAG_inlined_subroutine" or not die[4]:
            continue
        ref, seen = die[1], set()
        while ref is not None and ref in dies and ref not in seen:
            seen.add(ref)
            target = dies[ref]
            if target[3]:
                names.add(target[3])
                break
            ref = target[1] if target[1] is not None else target[2]
    return names


def link(log, command):
    proc = subprocess.run(command, stderr=subprocess.PIPE, text=True, errors="replace")
    records = []
    for line in proc.stderr.splitlines(True):
        if "removing unused section" in line:
            records.append(line)
        else:
            sys.stderr.write(line)
    if proc.returncode == 0:
        exe = command[command.index("-o") + 1]
        nm = subprocess.run(["nm", "--defined-only", exe], capture_output=True,
                            text=True, check=True).stdout
        for line in nm.splitlines():
            parts = line.split()
            if len(parts) == 3 and parts[1] in "TtWw":
                records.append("kept %s\n" % parts[2])
        info = subprocess.run(["readelf", "--debug-dump=info", exe], capture_output=True,
                              text=True, errors="replace").stdout
        for name in sorted(inlined_functions(info.splitlines())):
            records.append("inlined %s\n" % name)
    with open(log, "w") as f:
        f.writelines(records)
    return proc.returncode


def read_lines(path):
    with open(path, errors="replace") as f:
        return f.readlines()


def selftest():
    import io
    import unittest

    log = [
        "/usr/bin/ld: removing unused section '.text._ZN4SFoo4DeadEv' in file 'base/libzk_base.a(foo.cpp.o)'\n",
        "/usr/bin/ld: removing unused section '.text._ZN4SFoo5SpareEi' in file 'base/libzk_base.a(foo.cpp.o)'\n",
        "/usr/bin/ld: removing unused section '.text.unlikely._ZN4SFoo4DeadEv' in file 'base/libzk_base.a(foo.cpp.o)'\n",
        "/usr/bin/ld: removing unused section '.text._ZNSt6vectorIiSaIiEE9push_backERKi' in file 'base/libzk_base.a(foo.cpp.o)'\n",
        "/usr/bin/ld: removing unused section '.text._ZSt4moveIRiEONSt16remove_referenceIT_E4typeEOS2_' in file 'base/libzk_base.a(foo.cpp.o)'\n",
        "/usr/bin/ld: removing unused section '.data._ZN4SFoo6kTableE' in file 'base/libzk_base.a(foo.cpp.o)'\n",
        "/usr/bin/ld: removing unused section '.text._ZN4SFooD0Ev[_ZN4SFooD5Ev]' in file 'base/libzk_base.a(foo.cpp.o)'\n",
        "/usr/bin/ld: removing unused section '.text._ZN4SFoo4KeptEv.constprop.0' in file 'base/libzk_base.a(foo.cpp.o)'\n",
        "/usr/bin/ld: removing unused section '.text._ZN4Lib1fEv' in file '/usr/lib/libother.a(lib.o)'\n",
        "/usr/bin/ld: removing unused section '.text.__bswap_32' in file 'base/libzk_base.a(foo.cpp.o)'\n",
        "/usr/bin/ld: removing unused section '.text._ZThn8_N4SFoo4DeadEv' in file 'base/libzk_base.a(foo.cpp.o)'\n",
        "/usr/bin/ld: removing unused section '.text._ZL9LocalHelpv' in file 'app/libzk_app.a(bar.cpp.o)'\n",
        "/usr/bin/ld.gold: removing unused section from '.text._ZN12_GLOBAL__N_14AnonEv' in file 'main.cpp.o'\n",
        "/usr/bin/ld: removing unused section '.text.zk_c_hook' in file 'base/libzk_base.a(foo.cpp.o)'\n",
        "/usr/bin/ld: warning: something else\n",
        "/usr/bin/ld: removing unused section '.text._ZN4SFoo6TinyOpEv' in file 'base/libzk_base.a(foo.cpp.o)'\n",
        "/usr/bin/ld: removing unused section '.text._ZN7CPlayer5SpareEv' in file 'logic/libzk_logic.a(unity_logic-player-0_cxx.cxx.o)'\n",
        "inlined _ZN4SFoo6TinyOpEv\n",
        "kept _ZN4SFooD2Ev\n",
        "kept _ZN4SFoo4KeptEv\n",
    ]

    class T(unittest.TestCase):
        def setUp(self):
            self.dir = tempfile.TemporaryDirectory()
            self.root = os.path.join(self.dir.name, "src")
            for rel in ("base/foo.cpp", "app/bar.cpp", "app/main.cpp"):
                os.makedirs(os.path.dirname(os.path.join(self.root, rel)), exist_ok=True)
                open(os.path.join(self.root, rel), "w").close()
            self.reasons = os.path.join(self.dir.name, "unreached.txt")
            self.found = unreached(log, self.root)

        def tearDown(self):
            self.dir.cleanup()

        def write(self, text):
            with open(self.reasons, "w") as f:
                f.write(text)

        def run_check(self):
            out = io.StringIO()
            return check(self.found, self.reasons, out), out.getvalue()

        def test_list_keeps_only_our_unreached_functions(self):
            self.assertEqual(self.found, {
                "SFoo::Dead()": "base",
                "SFoo::Spare(int)": "base",
                "LocalHelp()": "app",
                "(anonymous namespace)::Anon()": "app",
                "zk_c_hook": "base",
                "CPlayer::Spare()": "logic/player",
            })

        def test_mangled_names_first_component(self):
            cases = [("_ZN4SFoo4DeadEv", "SFoo"), ("_ZNKSt6vectorIiSaIiEE4sizeEv", "std"),
                     ("_ZSt4moveIRiEONSt16remove_referenceIT_E4typeEOS2_", "std"),
                     ("_ZNSaIcED2Ev", "std"), ("_ZN9__gnu_cxx3fooEv", "__gnu_cxx"),
                     ("_ZZN4SFoo3BarEvENKUlvE_clEv", "SFoo"), ("_ZL9LocalHelpv", "LocalHelp"),
                     ("_ZThn8_N4SFoo4DeadEv", "<special>"), ("plain_c", None)]
            for mangled, first in cases:
                self.assertEqual(first_component(mangled), first, mangled)

        def test_inlined_copies_in_kept_code_count_as_reached(self):
            info = """\
 <1><100>: Abbrev Number: 3 (DW_TAG_subprogram)
    <101>   DW_AT_name        : (indirect string, offset: 0x1): TinyOp
    <105>   DW_AT_linkage_name: (indirect string, offset: 0x2): _ZN4SFoo6TinyOpEv
 <1><110>: Abbrev Number: 4 (DW_TAG_subprogram)
    <111>   DW_AT_specification: <0x100>
 <1><120>: Abbrev Number: 5 (DW_TAG_subprogram)
    <121>   DW_AT_abstract_origin: <0x110>
 <1><130>: Abbrev Number: 3 (DW_TAG_subprogram)
    <135>   DW_AT_linkage_name: (indirect string, offset: 0x3): _ZN4SFoo4DeadEv
 <1><140>: Abbrev Number: 3 (DW_TAG_subprogram)
    <145>   DW_AT_linkage_name: (indirect string, offset: 0x4): _ZN4SFoo5SpareEi
 <1><150>: Abbrev Number: 16 (DW_TAG_subprogram)
    <151>   DW_AT_linkage_name: (indirect string, offset: 0x5): _ZN4SFoo4KeptEv
    <152>   DW_AT_low_pc      : 0x401000
 <2><160>: Abbrev Number: 9 (DW_TAG_inlined_subroutine)
    <161>   DW_AT_abstract_origin: <0x120>
    <165>   DW_AT_entry_pc    : 0x401010
    <16d>   DW_AT_ranges      : 0xa6
 <2><170>: Abbrev Number: 9 (DW_TAG_inlined_subroutine)
    <171>   DW_AT_abstract_origin: <0x140>
    <175>   DW_AT_low_pc      : 0
 <2><180>: Abbrev Number: 9 (DW_TAG_inlined_subroutine)
    <181>   DW_AT_abstract_origin: <0x130>
    <18d>   DW_AT_ranges      : 0xb8
"""
            # Through the abstract origin and the declaration it specifies;
            # a copy at address 0 (inside a removed function) and one with
            # no address do not count.
            self.assertEqual(inlined_functions(info.splitlines()), {"_ZN4SFoo6TinyOpEv"})
            self.assertNotIn("SFoo::TinyOp()", self.found)

        def test_new_entry_fails(self):
            self.write("SFoo::Dead()\tonly the debugger calls it\n")
            rc, out = self.run_check()
            self.assertEqual(rc, 1)
            self.assertIn("NEW unreached function [base]: SFoo::Spare(int)", out)
            self.assertNotIn("SFoo::Dead()", out)

        def test_justified_passes_and_reached_is_reported(self):
            self.write("# notes\n" + "".join("%s\ta reason\n" % s for s in sorted(self.found))
                       + "SFoo::Gone()\ta reason\n")
            rc, out = self.run_check()
            self.assertEqual(rc, 0, out)
            self.assertIn("no longer unreached (reached or removed; update drops it): SFoo::Gone()", out)

        def test_placeholder_and_empty_reason_fail(self):
            for reason in (PLACEHOLDER, ""):
                self.write("".join("%s\t%s\n" % (s, reason if s == "LocalHelp()" else "why")
                                   for s in sorted(self.found)))
                rc, out = self.run_check()
                self.assertEqual(rc, 1, reason)
                self.assertIn("NO REASON for unreached function [app]: LocalHelp()", out)

        def test_a_call_still_to_make_fails_and_is_named(self):
            self.write("".join("%s\t%s\n" % (s, OPEN + "the bag changes call it" if s == "LocalHelp()" else "why")
                               for s in sorted(self.found)))
            rc, out = self.run_check()
            self.assertEqual(rc, 1, out)
            self.assertIn("NOT JOINED [app]: LocalHelp() (the bag changes call it)", out)

        def test_line_without_tab_is_an_error(self):
            self.write("SFoo::Dead() no tab\n")
            with self.assertRaises(ValueError):
                self.run_check()

        def test_update_keeps_reasons_adds_placeholders_drops_reached(self):
            self.write("# notes stay\nSFoo::Dead()\tonly the debugger calls it\nSFoo::Gone()\twhy\n")
            out = io.StringIO()
            update(self.found, self.reasons, out)
            with open(self.reasons) as f:
                text = f.read()
            lines = text.splitlines()
            self.assertEqual(lines[0], "# notes stay")
            body = lines[1:]
            self.assertEqual(body, sorted(body))
            self.assertIn("SFoo::Dead()\tonly the debugger calls it", body)
            self.assertIn("SFoo::Spare(int)\t" + PLACEHOLDER, body)
            self.assertNotIn("SFoo::Gone()", text)
            self.assertIn("dropped (reached or removed): SFoo::Gone()", out.getvalue())
            # What update wrote fails the check until the reasons are given.
            self.assertEqual(self.run_check()[0], 1)

        def test_link_writes_removed_sections_and_kept_symbols(self):
            script = os.path.join(self.dir.name, "fake_ld.sh")
            exe = os.path.join(self.dir.name, "prog")
            with open(script, "w") as f:
                f.write("#!/bin/sh\n"
                        "echo \"/usr/bin/ld: removing unused section '.text.x' in file 'a.o'\" >&2\n"
                        "cp /bin/true \"$2\"\n")
            logpath = os.path.join(self.dir.name, "gc.txt")
            self.assertEqual(link(logpath, ["sh", script, "-o", exe]), 0)
            lines = read_lines(logpath)
            self.assertIn("/usr/bin/ld: removing unused section '.text.x' in file 'a.o'\n", lines)

    suite = unittest.defaultTestLoader.loadTestsFromTestCase(T)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    return 0 if result.wasSuccessful() else 1


def main(argv):
    if argv[:1] == ["--selftest"]:
        return selftest()
    if argv[:1] == ["link"]:
        if len(argv) < 4 or argv[2] != "--":
            sys.stderr.write("usage: unreached.py link LOG -- COMMAND...\n")
            return 2
        return link(argv[1], argv[3:])
    import argparse
    parser = argparse.ArgumentParser(description="our functions the client never reaches")
    parser.add_argument("mode", choices=("list", "check", "update"))
    parser.add_argument("--log", required=True, help="what 'link' wrote")
    parser.add_argument("--reasons", default=os.path.join(ROOT, "tools", "unreached.txt"))
    parser.add_argument("--by-folder", action="store_true")
    parser.add_argument("--root", default=ROOT, help="source tree")
    args = parser.parse_args(argv)
    found = unreached(read_lines(args.log), args.root)
    if args.mode == "list":
        if args.by_folder:
            folders = sorted(set(found.values()))
            for folder in folders:
                names = sorted(s for s in found if found[s] == folder)
                print("## %s/ (%d)" % (folder, len(names)))
                for s in names:
                    print(s)
                print()
        else:
            for s in sorted(found):
                print(s)
        return 0
    if args.mode == "check":
        return check(found, args.reasons)
    return update(found, args.reasons)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
