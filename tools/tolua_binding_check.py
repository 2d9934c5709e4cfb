#!/usr/bin/python3
"""Checks the Lua bindings that tolua++ generates from the .pkg files.

Two faults that compile, register and look right in the .pkg file, and show
only when a script makes the call:

- A const object a method cannot take. A binding that returns `const T*`
  (or `const T&`) pushes the object under the type "const T". tolua++ lets
  such an object through a method's type test only when the method is
  declared const (its test then names "const T"); a method declared without
  const tests "T", which a "const T" object fails: every call raises
  "argument #1 is 'const T'; 'T' expected". The same holds for the methods
  the object's class inherits from its bases. The check lists every method a
  pushed const object cannot call.
- A nil self reported under another name. The binding's self check names the
  C++ name of the function or variable; the scripts know it by its Lua name.
  Where the two differ (an outside function named apart from its Lua name,
  a field renamed with "@"), the message names something no script calls.
  The check lists every self message of a class's function or variable that
  differs from the Lua name it is registered under.

The check reads the generated source and the hand-written bindings that
replace generated ones (a `TOLUA_DISABLE_<name>` define switches the
generated function off; its replacement is searched in the other files).

    tolua_binding_check.py BINDING.cpp... [--handwritten FILE...]
        checks generated packages, with the hand-written bindings that
        replace some of their functions; fails when it finds either fault
    tolua_binding_check.py --selftest --tolua PATH
        generates small packages with tolua++ and checks that each fault is
        found and that the sound forms pass
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile
import textwrap

_FUNCTION = re.compile(r"^static int (\w+)\s*\(\s*lua_State\s*\*\s*(\w+)\s*\)\s*$", re.M)
_DISABLE = re.compile(r"^\s*#\s*define\s+TOLUA_DISABLE_(\w+)", re.M)
_SELF_TEST = re.compile(r"tolua_is(usertype|usertable)\(\s*\w+\s*,\s*1\s*,\s*\"([^\"]+)\"")
_PREVIOUS = re.compile(r"tolua_lerror:\s*return\s+(\w+)\s*\(")
_PUSH_CONST = re.compile(r"tolua_pushusertype\s*\(\s*\w+\s*,[^;]*?,\s*\"const ([^\"]+)\"\s*\)")
_SELF_FUNCTION = re.compile(r"invalid 'self' in function '([^']*)'")
_SELF_VARIABLE = re.compile(r"invalid 'self' in accessing variable '([^']*)'")
_REGISTRY = re.compile(
    r"tolua_(cclass|beginmodule|endmodule|function|variable|array)\s*\(\s*\w+\s*(?:,([^;]*))?\)\s*;")


def _strings_and_names(args):
    """Splits a registration call's arguments: quoted texts, names, NULL."""
    out = []
    for part in args.split(","):
        part = part.strip()
        if part.startswith('"') and part.endswith('"'):
            out.append(part[1:-1])
        elif part == "NULL":
            out.append(None)
        else:
            out.append(part)
    return out


def function_bodies(text):
    """Every `static int f(lua_State*)` of a source with its body."""
    bodies = {}
    for m in _FUNCTION.finditer(text):
        end = text.find("\n}", m.end())
        bodies[m.group(1)] = text[m.end():end if end >= 0 else len(text)]
    return bodies


class Binding:
    """What a generated package registers, and the bodies behind it."""

    def __init__(self, generated, handwritten=()):
        self.bodies = function_bodies(generated)
        disabled = set(_DISABLE.findall(generated))
        for name in disabled:
            self.bodies.pop(name, None)
        for text in handwritten:
            for name, body in function_bodies(text).items():
                if name in disabled:
                    self.bodies[name] = body
        # C++ class name -> base name ("" for none), and Lua name of each.
        self.bases = {}
        self.lua_names = {}
        # C++ class name -> [(Lua name, function)] and [(Lua name, getter, setter)].
        self.methods = {}
        self.variables = {}
        self.pushers = {}
        self._read_registry(generated)
        self.const_pushes = []
        for name, body in self.bodies.items():
            for cls in _PUSH_CONST.findall(body):
                self.const_pushes.append((name, cls))

    def _read_registry(self, text):
        start = text.find("_open (lua_State* tolua_S)")
        if start < 0:
            start = text.find("_open(lua_State* tolua_S)")
        text = text[start:] if start >= 0 else text
        # Each open module: the C++ class it is (None for a plain module)
        # and the classes declared in it, by Lua name.
        stack = [(None, {})]
        for m in _REGISTRY.finditer(text):
            kind = m.group(1)
            args = _strings_and_names(m.group(2) or "")
            current, declared = stack[-1]
            if kind == "cclass":
                lua, cname, base = args[0], args[1], args[2] or ""
                declared[lua] = cname
                self.bases.setdefault(cname, base)
                self.lua_names.setdefault(cname, lua)
            elif kind == "beginmodule":
                name = args[0]
                cls = None
                if name is not None:
                    for _, scope in reversed(stack):
                        if name in scope:
                            cls = scope[name]
                            break
                stack.append((cls, {}))
            elif kind == "endmodule":
                if len(stack) > 1:
                    stack.pop()
            elif kind == "function" and current is not None:
                # A name registered again is an overload: the later one is
                # called, and passes a failed test on to the earlier.
                methods = self.methods.setdefault(current, [])
                methods[:] = [entry for entry in methods if entry[0] != args[0]]
                methods.append((args[0], args[1]))
                self.pushers[args[1]] = "%s.%s" % (self.lua_names.get(current, current), args[0])
            elif kind == "function":
                self.pushers[args[1]] = args[0]
            elif kind in ("variable", "array") and current is not None:
                self.variables.setdefault(current, []).append((args[0], args[1], args[2]))
                self.pushers[args[1]] = "%s.%s" % (self.lua_names.get(current, current), args[0])

    def overloads(self, function):
        """The function and the earlier overloads its failed test passes to."""
        chain = []
        while function in self.bodies and function not in chain:
            chain.append(function)
            m = _PREVIOUS.search(self.bodies[function])
            if m is None:
                break
            function = m.group(1)
        return chain

    def takes_const_self(self, function):
        """True when some overload of a method lets a const object through."""
        for name in self.overloads(function):
            m = _SELF_TEST.search(self.bodies[name])
            if m is None or (m.group(1) == "usertype" and m.group(2).startswith("const ")):
                return True
        return False

    def ancestors(self, cls):
        seen = []
        while cls and cls not in seen:
            seen.append(cls)
            cls = self.bases.get(cls, "")
        return seen

    def const_faults(self):
        faults = []
        reported = set()
        for pusher, cls in self.const_pushes:
            if cls not in self.bases:
                continue
            where = self.pushers.get(pusher, pusher)
            for owner in self.ancestors(cls):
                for lua, function in self.methods.get(owner, []):
                    if self.takes_const_self(function) or (where, cls, owner, lua) in reported:
                        continue
                    reported.add((where, cls, owner, lua))
                    faults.append("%s returns a const %s, whose method %s.%s a const object cannot call"
                                  % (where, cls, self.lua_names.get(owner, owner), lua))
        return faults

    def self_name_faults(self):
        faults = []
        for cls, methods in sorted(self.methods.items()):
            for lua, function in methods:
                for name in self.overloads(function):
                    for said in _SELF_FUNCTION.findall(self.bodies[name]):
                        if said != lua:
                            faults.append("%s.%s: a nil self is reported as '%s'"
                                          % (self.lua_names.get(cls, cls), lua, said))
        for cls, variables in sorted(self.variables.items()):
            for lua, getter, setter in variables:
                for function in (getter, setter):
                    for said in _SELF_VARIABLE.findall(self.bodies.get(function, "")):
                        if said != lua:
                            faults.append("%s.%s: a nil self is reported as '%s'"
                                          % (self.lua_names.get(cls, cls), lua, said))
        return sorted(set(faults))

    def faults(self):
        return self.const_faults() + self.self_name_faults()


def _read(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def check(generated, handwritten):
    hand = [_read(path) for path in handwritten]
    failed = 0
    for path in generated:
        binding = Binding(_read(path), hand)
        if not binding.methods:
            print("%s: no bound class found" % path)
            failed = 1
            continue
        faults = binding.faults()
        for fault in faults:
            print(fault)
        print("%s: %d classes, %d const objects pushed, %d faults"
              % (os.path.basename(path), len(binding.bases), len(binding.const_pushes), len(faults)))
        failed |= 1 if faults else 0
    return failed


# ---------------------------------------------------------------- selftest

_HEADER = """
struct SBase { int Base() const { return 1; } int Touch() { return 2; } };
struct SPart : SBase {
    int Count = 0;
    int Plain() { return 3; }
    int Const() const { return 4; }
    int Both(int) { return 5; }
    int Both(int) const { return 6; }
};
inline int Outside(const SPart*) { return 7; }
inline int zk_PartOutsideNamed(const SPart*) { return 8; }
struct SKind { int general = 0; };
struct SOwner {
    SPart part;
    SKind kind;
    const SPart* Find() { return &part; }
    const SPart& Ref() { return part; }
    SPart* Mutable() { return &part; }
};
"""

# Each case: its .pkg body and the faults expected (in any order).
_CASES = [
    ("a method without const on a const object",
     """
     class SPart
     {
         int Plain();
         int Const() const;
     };
     class SOwner
     {
         const SPart* Find();
     };
     """,
     ["SOwner.Find returns a const SPart, whose method SPart.Plain a const object cannot call"]),
    ("a const reference is pushed as a const object too",
     """
     class SPart
     {
         int Plain();
     };
     class SOwner
     {
         const SPart& Ref();
     };
     """,
     ["SOwner.Ref returns a const SPart, whose method SPart.Plain a const object cannot call"]),
    ("an inherited method without const",
     """
     class SBase
     {
         int Base() const;
         int Touch();
     };
     class SPart : public SBase
     {
         int Const() const;
     };
     class SOwner
     {
         const SPart* Find();
     };
     """,
     ["SOwner.Find returns a const SPart, whose method SBase.Touch a const object cannot call"]),
    ("const methods, an overload with a const form, variables and outside functions pass",
     """
     class SPart
     {
         int Count;
         int Const() const;
         int Both(int a);
         int Both(int a) const;
         tolua_outside int Outside @ Outside() const;
     };
     class SOwner
     {
         const SPart* Find();
     };
     """,
     []),
    ("a non-const object may have methods without const",
     """
     class SPart
     {
         int Plain();
     };
     class SOwner
     {
         SPart* Mutable();
     };
     """,
     []),
    ("an outside function named apart from its Lua name",
     """
     class SPart
     {
         tolua_outside int zk_PartOutsideNamed @ Named() const;
     };
     """,
     ["SPart.Named: a nil self is reported as 'zk_PartOutsideNamed'"]),
    ("a renamed field",
     """
     class SKind
     {
         int general @ General;
     };
     """,
     ["SKind.General: a nil self is reported as 'general'"]),
]


def _generate(tolua, folder, name, body):
    header = os.path.join(folder, "case.h")
    with open(header, "w") as f:
        f.write(_HEADER)
    pkg = os.path.join(folder, name + ".pkg")
    with open(pkg, "w") as f:
        f.write('$#include "case.h"\n' + textwrap.dedent(body))
    out = os.path.join(folder, name + ".cpp")
    subprocess.run([tolua, "-n", name, "-o", out, pkg], check=True, cwd=folder)
    with open(out) as f:
        return f.read()


def selftest(tolua):
    failures = 0
    with tempfile.TemporaryDirectory() as folder:
        for number, (title, body, expected) in enumerate(_CASES):
            binding = Binding(_generate(tolua, folder, "case%d" % number, body))
            found = binding.faults()
            if sorted(found) != sorted(expected):
                failures += 1
                print("FAIL %s:\n  found    %s\n  expected %s" % (title, found, expected))
        # A hand-written replacement counts instead of the generated one.
        generated = _generate(tolua, folder, "hand", """
            $#define TOLUA_DISABLE_tolua_get_SKind_General
            class SKind
            {
                tolua_readonly int general @ General;
            };
            class SPart
            {
                int Plain();
            };
            class SOwner
            {
                const SPart* Find();
            };
            """)
        handwritten = """
static int tolua_get_SKind_General(lua_State* L)
{
    SKind* self = (SKind*) tolua_tousertype(L, 1, 0);
    if (!self) tolua_error(L, "invalid 'self' in accessing variable 'General'", NULL);
    return 1;
}
"""
        binding = Binding(generated, [handwritten])
        expected = ["SOwner.Find returns a const SPart, whose method SPart.Plain a const object cannot call"]
        found = binding.faults()
        if found != expected:
            failures += 1
            print("FAIL hand-written getter:\n  found    %s\n  expected %s" % (found, expected))
    print("selftest: %s" % ("failed" if failures else "passed"))
    return 1 if failures else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--selftest", action="store_true")
    parser.add_argument("--tolua", default="tolua++5.1")
    parser.add_argument("--handwritten", nargs="*", default=[])
    parser.add_argument("generated", nargs="*")
    args = parser.parse_args()
    if args.selftest:
        return selftest(args.tolua)
    if not args.generated:
        parser.error("a generated binding, or --selftest")
    return check(args.generated, args.handwritten)


if __name__ == "__main__":
    sys.exit(main())
