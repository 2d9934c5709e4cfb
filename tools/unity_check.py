#!/usr/bin/python3
"""Which of the layers' sources may be compiled a few to one unit.

The layers' libraries are built as unity builds (cmake/zk.cmake): the
sources of a library are pasted a few at a time into one compiled file. A
name a source keeps to itself (an unnamed namespace's member, a static
function or variable, a namespace-scope constant, a type or alias the
source declares) is then seen by the sources after it in the same unit, and
so is a using-directive, a using-declaration, a macro or a pragma. Most
clashes break the compile; some do not and change the program silently: two
sources' helpers of one name but different parameters become one overload
set, a source's call finds another's helper instead of the function its
headers declare, a leaked using-directive or macro changes what a later
source's names mean, and a macro set before an include configures a header
that an earlier source already included without it.

This tool reads the sources (a regular-expression reader of the
declarations at namespace scope, not a compiler: what it cannot tell apart
it counts as a clash). Two sources clash when both declare a file-local name
(an unnamed namespace's member, a static function or variable, a
namespace-scope constant, a type, alias or enumerator of the source's own)
or when one names the other's file-local name anywhere but after "." or
"->". A source with a #define it does not #undef, an #undef of a name it did
not define, a #define before an #include or a #pragma is compiled on its
own; one with a using-directive, using-declaration or namespace alias at
namespace scope goes last in its unit.

    unity_check.py --groups SIZE SOURCE...
        prints the units of a library's sources, SIZE sources at most each,
        within one folder (cmake/zk.cmake reads them when configuring):
        "<unit> <source>" in unit order, "- <source>" for one on its own
    unity_check.py --build DIR
        checks the unity units a configured build folder compiles, and
        fails on two sources of a unit that clash or a leak into a source
        after it
    unity_check.py --selftest
"""

import argparse
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

KEYWORDS = set("""
alignas alignof asm auto bool break case catch char char8_t char16_t char32_t class
const consteval constexpr constinit const_cast continue co_await co_return co_yield
decltype default delete do double dynamic_cast else enum explicit export extern false
final float for friend goto if inline int long mutable namespace new noexcept nullptr
operator override private protected public register reinterpret_cast requires return
short signed sizeof static static_assert static_cast struct switch template this
thread_local throw true try typedef typeid typename union unsigned using virtual void
volatile wchar_t while
""".split())

_TOKEN = re.compile(r"[A-Za-z_]\w*|::|->|\d[\w.']*|\S")


def strip_code(text):
    """(code, directives): the text without comments, string and character
    literals (each replaced by a space or an empty literal) and without
    preprocessor lines; directives is the list of (line, directive text)."""
    out = []
    directives = []
    i, n = 0, len(text)
    line = 1
    at_line_start = True
    while i < n:
        c = text[i]
        if c == "\n":
            out.append(c)
            line += 1
            at_line_start = True
            i += 1
            continue
        if at_line_start and c in " \t":
            out.append(c)
            i += 1
            continue
        if at_line_start and c == "#":
            start = i
            while i < n and not (text[i] == "\n" and text[i - 1] != "\\"):
                i += 1
            body = text[start:i]
            directives.append((line, re.sub(r"/\*.*?\*/|//.*", "", body.replace("\\\n", " "))))
            nl = body.count("\n")
            line += nl
            out.append("\n" * nl)
            continue
        at_line_start = False
        if text.startswith("//", i):
            while i < n and text[i] != "\n":
                i += 1
            continue
        if text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            nl = text.count("\n", i, end)
            line += nl
            out.append(" " + "\n" * nl)
            i = end
            continue
        m = re.match(r'(?:u8|u|U|L)?R"([^(\s]*)\(', text[i:i + 40])
        if m and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            close = ")" + m.group(1) + '"'
            end = text.find(close, i + m.end())
            end = n if end < 0 else end + len(close)
            nl = text.count("\n", i, end)
            line += nl
            out.append('""' + "\n" * nl)
            i = end
            continue
        if c in "\"'":
            if c == "'" and i > 0 and text[i - 1].isalnum():
                out.append(" ")  # a digit separator (1'000)
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append('""' if c == '"' else "0")
            i = j + 1
            continue
        out.append(c)
        i += 1
    return "".join(out), directives


def directive_problems(directives):
    """What a source's preprocessor lines would leak into the sources after
    it in a unit."""
    problems = []
    defined = {}
    undefined = set()
    for line, d in directives:
        m = re.match(r"#\s*(\w+)\s*(\w*)", d)
        if not m:
            continue
        word, name = m.group(1), m.group(2)
        if word == "define":
            defined.setdefault(name, line)
            undefined.discard(name)
            if any(ln > line for ln, dd in directives if re.match(r"#\s*include", dd)):
                problems.append("line %d: #define %s before an #include" % (line, name))
        elif word == "undef":
            if name in defined:
                undefined.add(name)
            else:
                problems.append("line %d: #undef %s of a name it did not define" % (line, name))
        elif word == "pragma" and name != "once":
            problems.append("line %d: #pragma %s" % (line, d.split(None, 1)[1] if " " in d else ""))
    for name, line in sorted(defined.items(), key=lambda kv: kv[1]):
        if name not in undefined:
            problems.append("line %d: #define %s without its #undef" % (line, name))
    return problems


def _skip_group(tokens, i, opener, closer):
    """Index after the group that tokens[i] (== opener) opens."""
    depth = 0
    while i < len(tokens):
        t = tokens[i]
        if t == opener:
            depth += 1
        elif t == closer:
            depth -= 1
            if depth == 0:
                return i + 1
        i += 1
    return i


def _strip_template_heads(stmt):
    """The statement without its leading "template <...>" heads."""
    while stmt and stmt[0] == "template":
        if len(stmt) > 1 and stmt[1] == "<":
            depth, j = 0, 1
            while j < len(stmt):
                if stmt[j] == "<":
                    depth += 1
                elif stmt[j] == ">":
                    depth -= 1
                    if depth == 0:
                        break
                elif stmt[j] == ">>":
                    depth -= 2
                    if depth <= 0:
                        break
                j += 1
            stmt = stmt[j + 1:]
        else:
            stmt = stmt[1:]
    return stmt


def _declared_name(stmt):
    """(kind, name, qualified) of a namespace-scope declaration's tokens up
    to its body or initializer: kind "function" or "variable"."""
    stmt = _strip_template_heads(stmt)
    angle = 0
    for j, t in enumerate(stmt):
        if t == "<":
            angle += 1
        elif t == ">":
            angle = max(0, angle - 1)
        elif angle == 0 and t in ("(", "=", "[", "{", ";", ",", ":"):
            if t == ":" :
                continue
            k = j - 1
            if k < 0:
                return None
            if t == "(" and stmt[k] == ")":
                return None  # a function pointer's declarator; not listed
            name = stmt[k]
            if not re.match(r"[A-Za-z_]\w*$", name) or name in KEYWORDS:
                return None
            if "operator" in stmt[max(0, k - 2):k + 1]:
                return None
            qualified = k > 0 and stmt[k - 1] == "::"
            return ("function" if t == "(" else "variable", name, qualified)
    return None


def file_scope(code):
    """What a source declares and does at namespace scope:
    {"local": {name: kind}, "leaks": [text]}; local names are the members of
    unnamed namespaces, static functions and variables, constants, and the
    types, aliases and enumerators the source declares outside any class or
    function."""
    tokens = _TOKEN.findall(code)
    local = {}
    leaks = []
    scopes = []  # per open namespace: True when unnamed
    stmt = []
    i = 0

    def anon():
        return any(scopes)

    def add(name, kind):
        if name and re.match(r"[A-Za-z_]\w*$", name) and name not in KEYWORDS:
            local.setdefault(name, kind)

    def record(stmt, body):
        s = _strip_template_heads(stmt)
        if not s or "__body__" in s:
            return
        if s[0] == "using":
            if len(s) > 1 and s[1] == "namespace":
                leaks.append("using namespace " + "".join(s[2:]))
            elif len(s) > 2 and s[2] == "=":
                add(s[1], "alias")
            else:
                leaks.append("using " + "".join(s[1:]))
            return
        if s[0] == "namespace" and "=" in s:
            leaks.append("namespace alias " + "".join(s[1:]))
            return
        if s[0] == "typedef":
            names = [t for t in s if re.match(r"[A-Za-z_]\w*$", t) and t not in KEYWORDS]
            if names:
                add(names[-1], "alias")
            return
        if s[0] == "static_assert":
            return
        decl = _declared_name(s + [";"])
        if not decl:
            return
        kind, name, qualified = decl
        if qualified:
            return
        static = "static" in s[:s.index(name)] if name in s else False
        const = any(t in ("const", "constexpr", "constinit") for t in s[:s.index(name)]) \
            and "extern" not in s and "inline" not in s
        if anon() or static or (kind == "variable" and const):
            add(name, kind)
            if kind == "variable":
                # The other declarators of "static int a = 1, b;".
                depth = 0
                for j in range(s.index(name) + 1, len(s) - 1):
                    if s[j] in ("(", "[", "{", "<"):
                        depth += 1
                    elif s[j] in (")", "]", "}", ">"):
                        depth -= 1
                    elif s[j] == "," and depth == 0:
                        k = j + 1
                        while k < len(s) and s[k] in ("*", "&", "const"):
                            k += 1
                        if k < len(s):
                            add(s[k], kind)

    while i < len(tokens):
        t = tokens[i]
        if t == ";":
            record(stmt, False)
            stmt = []
            i += 1
        elif t == "{":
            head = _strip_template_heads(stmt)
            if head[:1] == ["namespace"] and "=" not in head:
                scopes.append(len(head) == 1)
                stmt = []
                i += 1
            elif head[:2] == ["extern", '""']:
                scopes.append(False)
                stmt = []
                i += 1
            elif head and head[0] in ("class", "struct", "union", "enum") or (
                    len(head) > 1 and head[0] in ("typedef",) and head[1] in ("struct", "enum", "union", "class")):
                kw = head[0] if head[0] != "typedef" else head[1]
                names = []
                for tok in head[1 if head[0] != "typedef" else 2:]:
                    if tok in (":",):
                        break
                    if re.match(r"[A-Za-z_]\w*$", tok) and tok not in KEYWORDS and tok != "final":
                        names.append(tok)
                end = _skip_group(tokens, i, "{", "}")
                if names:
                    add(names[-1] if kw != "enum" else names[0], "type")
                if kw == "enum" and "class" not in head and "struct" not in head:
                    body = tokens[i + 1:end - 1]
                    expect = True
                    depth = 0
                    for tok in body:
                        if tok in "({[":
                            depth += 1
                        elif tok in ")}]":
                            depth -= 1
                        elif depth == 0 and tok == ",":
                            expect = True
                        elif expect and depth == 0 and re.match(r"[A-Za-z_]\w*$", tok):
                            add(tok, "enumerator")
                            expect = False
                        else:
                            expect = False
                # "struct S {...} s;" / "typedef struct {...} S;": the rest
                # of the statement follows.
                i = end
                stmt = [kw, "__body__"]
            else:
                depth0 = [tok for tok in head]
                is_init = "=" in depth0 or "(" not in depth0
                if "(" in depth0 and "=" in depth0 and depth0.index("(") < depth0.index("="):
                    is_init = False  # a default argument
                end = _skip_group(tokens, i, "{", "}")
                if is_init:
                    stmt = stmt + ["{"]
                    i = end
                else:
                    record(stmt, True)
                    stmt = []
                    i = end
        elif t == "}":
            if scopes:
                scopes.pop()
            stmt = []
            i += 1
        else:
            if stmt[:2] == ["struct", "__body__"] or stmt[:2] == ["class", "__body__"] or \
               stmt[:2] == ["enum", "__body__"] or stmt[:2] == ["union", "__body__"]:
                if re.match(r"[A-Za-z_]\w*$", t) and t not in KEYWORDS:
                    add(t, "variable" if not anon() else "variable")
                i += 1
                continue
            stmt.append(t)
            i += 1
    return {"local": local, "leaks": leaks}


def mentions(code):
    """The identifiers a source names other than after "." or "->"."""
    names = set()
    prev = ""
    for t in _TOKEN.findall(code):
        if re.match(r"[A-Za-z_]\w*$", t) and prev not in (".", "->"):
            names.add(t)
        prev = t
    return names


_INCLUDE = re.compile(r'#\s*include\s*"([^"]+)"')
_CONDITION = re.compile(r"#\s*(?:if|ifdef|ifndef|elif)\b(.*)")


def analyse(path, text, macros=None):
    """A source's file-local names, the identifiers it names (in its code
    and its #if lines), what it leaks at namespace scope, its preprocessor
    problems and the macros of our headers it includes (macros gives them:
    a function of the source's path and its include lines)."""
    code, directives = strip_code(text)
    scope = file_scope(code)
    names = mentions(code)
    for _, d in directives:
        m = _CONDITION.match(d)
        if m:
            names |= set(re.findall(r"[A-Za-z_]\w*", m.group(1))) - {"defined"}
    includes = [m.group(1) for _, d in directives for m in [_INCLUDE.match(d)] if m]
    return {"path": path, "local": set(scope["local"]), "kinds": scope["local"],
            "names": names, "leaks": scope["leaks"],
            "directives": directive_problems(directives),
            "macros": macros(path, includes) if macros else set()}


class HeaderMacros:
    """The macros our headers define, and which of them a source gets
    through its includes (followed through our headers). A macro a source
    names without including its header would, in a unit, be the macro
    another source's include defined: the name would silently change
    meaning."""

    def __init__(self, root):
        self.root = root
        self.cache = {}

    def resolve(self, includer_dir, name):
        for base in (includer_dir, self.root, os.path.join(self.root, "logic")):
            path = os.path.normpath(os.path.join(base, name))
            if os.path.isfile(path) and path.startswith(self.root + os.sep):
                return path
        return None

    def header(self, path):
        """(macros defined, our headers included) of one header."""
        if path not in self.cache:
            _, directives = strip_code(read_text(path))
            defined, included = set(), []
            for _, d in directives:
                m = re.match(r"#\s*define\s+([A-Za-z_]\w*)", d)
                if m:
                    defined.add(m.group(1))
                m = _INCLUDE.match(d)
                if m:
                    found = self.resolve(os.path.dirname(path), m.group(1))
                    if found:
                        included.append(found)
            self.cache[path] = (defined, included)
        return self.cache[path]

    def __call__(self, path, includes):
        source = path if os.path.isabs(path) else os.path.join(self.root, path)
        pending = [h for h in (self.resolve(os.path.dirname(source), i) for i in includes) if h]
        seen, macros = set(), set()
        while pending:
            h = pending.pop()
            if h in seen:
                continue
            seen.add(h)
            defined, included = self.header(h)
            macros |= defined
            pending.extend(included)
        return macros


def clash(a, b):
    """Why sources a and b (analyses) may not share a unit, or None."""
    shared = sorted(a["local"] & b["local"])
    if shared:
        return "both declare file-local %s" % ", ".join(shared[:4])
    for x, y in ((a, b), (b, a)):
        named = sorted(x["local"] & y["names"])
        if named:
            return "%s names %s's file-local %s" % (y["path"], x["path"], ", ".join(named[:4]))
        named = sorted((x["macros"] - y["macros"]) & y["names"])
        if named:
            return "%s names %s, a macro of a header only %s includes" % (
                y["path"], ", ".join(named[:4]), x["path"])
    return None


def alone(a):
    """Why source a must be a unit of its own, or None: its macros and
    pragmas reach the sources after it, and a macro it sets before an
    include would miss a header an earlier source already included."""
    return "; ".join(a["directives"]) or None


def folder_key(path):
    """The folder a unit's sources come from: a layer's folder, or a logic
    module's (logic/<module>)."""
    parts = path.replace(os.sep, "/").split("/")
    return "/".join(parts[:2]) if parts[0] == "logic" and len(parts) > 2 else parts[0]


def make_groups(analyses, size):
    """[(group name, [paths in unit order])] and the paths left as units of
    their own. Sources are taken in order; each goes to the first unit of
    its folder that has room and nothing it clashes with. A source whose
    using-directives or using-declarations would reach the sources after it
    goes last in a unit (one such source a unit)."""
    groups = []  # [key, [analyses], leaker or None]
    single = []
    for a in analyses:
        if alone(a):
            single.append(a["path"])
            continue
        key = folder_key(a["path"])
        for g in groups:
            if g[0] != key or len(g[1]) + (g[2] is not None) >= size or \
                    (a["leaks"] and g[2] is not None) or \
                    any(clash(a, b) for b in g[1] + ([g[2]] if g[2] else [])):
                continue
            if a["leaks"]:
                g[2] = a
            else:
                g[1].append(a)
            break
        else:
            groups.append([key, [] if a["leaks"] else [a], a if a["leaks"] else None])
    result = []
    counters = {}
    for key, members, leaker in groups:
        paths = [b["path"] for b in members] + ([leaker["path"]] if leaker else [])
        if len(paths) == 1:
            single.append(paths[0])
            continue
        n = counters.get(key, 0)
        counters[key] = n + 1
        result.append(("%s-%d" % (key.replace("/", "-"), n), paths))
    return result, sorted(single)


def check_unit(members):
    """Problems of one unit: members are the analyses of its sources in
    their order."""
    problems = []
    for i, a in enumerate(members):
        why = alone(a)
        if why:
            problems.append("%s must be compiled on its own: %s" % (a["path"], why))
        if a["leaks"] and i != len(members) - 1:
            problems.append("%s is followed by other sources, which its %s would reach"
                            % (a["path"], "; ".join(a["leaks"])))
        for b in members[i + 1:]:
            why = clash(a, b)
            if why:
                problems.append("%s and %s: %s" % (a["path"], b["path"], why))
    return problems


_UNIT_INCLUDE = re.compile(r'^#include "([^"]+)"', re.M)


# The product's libraries' units: CMakeFiles/zk_<layer>.dir/Unity/.
_LIBRARY_UNITS = re.compile(r"(?:^|/)CMakeFiles/zk_[a-z0-9_]+\.dir/Unity$")


def unit_files(build):
    """{unit file: [source paths]} of the units of the layers' libraries in
    a build folder (the test programs' units are not the product's)."""
    units = {}
    for dirpath, _, files in os.walk(build):
        if not _LIBRARY_UNITS.search(dirpath.replace(os.sep, "/")):
            continue
        for f in sorted(files):
            if f.startswith("unity_") and f.endswith((".cxx", ".c")):
                path = os.path.join(dirpath, f)
                with open(path, encoding="utf-8") as unit:
                    units[path] = _UNIT_INCLUDE.findall(unit.read())
    return units


def read_text(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def relative(path, root):
    path = os.path.abspath(path)
    return os.path.relpath(path, root) if path.startswith(root + os.sep) else path


def run_groups(size, sources, root):
    """Prints "<group> <source>" per batched source, in unit order, then
    "- <source>" for each source compiled on its own."""
    macros = HeaderMacros(root)
    analyses = [analyse(relative(p, root), read_text(p), macros) for p in sources]
    by_rel = {relative(p, root): p for p in sources}
    groups, single = make_groups(analyses, size)
    for name, paths in groups:
        for p in paths:
            print("%s %s" % (name, by_rel[p]))
    for p in single:
        print("- %s" % by_rel[p])
    return 0


def run_check(build, root):
    units = unit_files(build)
    if not units:
        print("no unity units under %s (configured with ZK_UNITY=OFF?)" % build)
        return 0
    total = 0
    ours = 0
    macros = HeaderMacros(root)
    for unit, sources in sorted(units.items()):
        members = [analyse(relative(p, root), read_text(p), macros) for p in sources
                   if os.path.abspath(p).startswith(root + os.sep)]
        if not members:
            continue
        ours += 1
        for problem in check_unit(members):
            print("%s: %s" % (relative(unit, build), problem))
            total += 1
    if total:
        print("%d problem(s) in the unity units of %s: reconfigure (the units are made when "
              "the project is configured), rename the helper, or make the source a unit of "
              "its own" % (total, build))
        return 1
    print("%d units: no source shares a file-local name, a macro or a using with another "
          "of its unit" % ours)
    return 0


def selftest():
    failures = []

    def expect(what, got, want):
        if got != want:
            failures.append("%s: got %r, want %r" % (what, got, want))

    src = '''
#include "a.h"
namespace zk {
namespace {
constexpr int kLimit = 3;
struct SEntry { int a; };
enum EMode { kModeA, kModeB = 2 };
int Clamp(int v) { return v < kLimit ? v : kLimit; }
using Table = std::vector<SEntry>;
}  // namespace
static const char* Name(long v) { return "x{"; }  // "}" in a string
int CFoo::Member(int v) { return Clamp(v); }
SHooks g_hooks;
static int g_count, g_other;
void Public(int v) { auto f = [](int x) { return x; }; }
const SEntry kTable[] = {{1}, {2}};
extern const int kShared = 4;
}  // namespace zk
'''
    code, dirs = strip_code(src)
    scope = file_scope(code)
    expect("local names", sorted(scope["local"]),
           sorted(["kLimit", "SEntry", "EMode", "kModeA", "kModeB", "Clamp", "Table", "Name", "kTable",
                  "g_count", "g_other"]))
    expect("no leaks", scope["leaks"], [])
    expect("kinds", (scope["local"]["Clamp"], scope["local"]["kLimit"], scope["local"]["SEntry"]),
           ("function", "variable", "type"))

    code, _ = strip_code("using namespace itemimpl;\nnamespace zk { using std::min; namespace fs = std::filesystem; void F() { using namespace std; } }\n")
    expect("leaks", file_scope(code)["leaks"],
           ["using namespace itemimpl", "using std::min", "namespace alias fs=std::filesystem"])

    _, dirs = strip_code('#define ZK_A 1\n#include "x.h"\n#define ZK_B(x) \\\n  (x)\nint f();\n#undef ZK_B\n#undef ZK_C\n#pragma GCC diagnostic ignored "-Wx"\n#pragma once\n')
    expect("directives", directive_problems(dirs), [
        "line 1: #define ZK_A before an #include",
        "line 7: #undef ZK_C of a name it did not define",
        "line 8: #pragma GCC diagnostic ignored \"-Wx\"",
        "line 1: #define ZK_A without its #undef"])

    expect("mentions", sorted(mentions(strip_code("a.Clamp(1); p->Read(); Clamp(2); zk::Peek(3); // Other(\n")[0])),
           ["Clamp", "Peek", "a", "p", "zk"])

    files = {
        "l/a.cpp": "namespace { int Helper(int v) { return v; } }\nint A() { return Helper(1); }\n",
        "l/b.cpp": "static long Helper(long v) { return v; }\nint B() { return Helper(2); }\n",
        "l/c.cpp": "#include \"h.h\"\nint C() { return Compute(3); }\n",
        "l/d.cpp": "namespace { double Compute(double v) { return v; } }\nint D() { return 0; }\n",
        "l/e.cpp": "namespace { int Solo(int v) { return v; } }\nint E(S s) { return s.Compute + Solo(1); }\n",
        "l/f.cpp": "#include \"x.h\"\nusing namespace detail;\nint F() { return G(); }\n",
        "l/g.cpp": "#include \"x.h\"\nusing namespace detail;\nint G2() { return G(); }\n",
        "l/h.cpp": "#define ZK_CONFIGURE 1\n#include \"x.h\"\nint H() { return 0; }\n",
        "m/i.cpp": "int I() { return 0; }\n",
    }
    an = [analyse(p, files[p]) for p in sorted(files)]
    by = {a["path"]: a for a in an}
    expect("a and b clash", bool(clash(by["l/a.cpp"], by["l/b.cpp"])), True)
    expect("c names d's helper", bool(clash(by["l/c.cpp"], by["l/d.cpp"])), True)
    expect("a member access is no clash", clash(by["l/d.cpp"], by["l/e.cpp"]), None)
    groups, single = make_groups(an, 3)
    expect("groups", groups, [("l-0", ["l/a.cpp", "l/c.cpp", "l/e.cpp"]),
                              ("l-1", ["l/b.cpp", "l/d.cpp", "l/f.cpp"])])
    # g has no unit with room left for a using, i is alone in its folder.
    expect("single", single, ["l/g.cpp", "l/h.cpp", "m/i.cpp"])
    for name, paths in groups:
        expect("unit %s is clean" % name, check_unit([by[p] for p in paths]), [])
    expect("a unit with a clash", len(check_unit([by["l/a.cpp"], by["l/b.cpp"]])), 1)
    expect("a using before another source",
           check_unit([by["l/f.cpp"], by["l/e.cpp"]]),
           ["l/f.cpp is followed by other sources, which its using namespace detail would reach"])
    expect("a configuring macro in a unit", len(check_unit([by["l/e.cpp"], by["l/h.cpp"]])), 1)

    # A build folder's units, read from the files CMake writes: a library's
    # unit with a clash fails, a test program's unit is not looked at.
    import io
    import tempfile
    from contextlib import redirect_stdout
    with tempfile.TemporaryDirectory() as tmp:
        root = os.path.join(tmp, "src")
        for rel in ("l/a.cpp", "l/b.cpp", "l/e.cpp"):
            os.makedirs(os.path.dirname(os.path.join(root, rel)), exist_ok=True)
            with open(os.path.join(root, rel), "w") as f:
                f.write(files[rel])

        def unit(target, name, rels):
            folder = os.path.join(tmp, "build", "x", "CMakeFiles", target + ".dir", "Unity")
            os.makedirs(folder, exist_ok=True)
            with open(os.path.join(folder, name), "w") as f:
                f.write("/* generated by CMake */\n\n" + "".join(
                    '#include "%s"\n\n' % os.path.join(root, r) for r in rels))

        # A macro of our header, named by a source that does not include
        # the header, would be another source's macro in a unit.
        headers = {"l/redirect.h": "#pragma once\n#define Fetch (Table().Fetch)\n",
                   "l/wrap.h": '#pragma once\n#include "redirect.h"\n',
                   "l/x.cpp": '#include "l/wrap.h"\nint X() { return Fetch(1); }\n',
                   "l/y.cpp": "int Y() { return Fetch(2); }\n",
                   "l/z.cpp": "#if defined(Fetch)\nint Z();\n#endif\n"}
        for rel, text in headers.items():
            with open(os.path.join(root, rel), "w") as f:
                f.write(text)
        macros = HeaderMacros(root)
        x, y, z = (analyse(r, headers[r], macros) for r in ("l/x.cpp", "l/y.cpp", "l/z.cpp"))
        expect("header macros through includes", x["macros"], {"Fetch"})
        expect("a header's macro named without its include", bool(clash(x, y)), True)
        expect("a header's macro in an #if line", bool(clash(z, x)), True)
        expect("no macro between others", clash(y, z), None)

        unit("zk_l", "unity_l-0_cxx.cxx", ["l/a.cpp", "l/e.cpp"])
        unit("test_l", "unity_0_cxx.cxx", ["l/a.cpp", "l/b.cpp"])
        out = io.StringIO()
        with redirect_stdout(out):
            status = run_check(os.path.join(tmp, "build"), root)
        expect("clean build", (status, out.getvalue()),
               (0, "1 units: no source shares a file-local name, a macro or a using with another of its unit\n"))
        unit("zk_l", "unity_l-1_cxx.cxx", ["l/e.cpp", "l/b.cpp", "l/a.cpp"])
        with redirect_stdout(io.StringIO()):
            status = run_check(os.path.join(tmp, "build"), root)
        expect("build with a clash", status, 1)

    for f in failures:
        print("FAIL", f)
    print("selftest: %s" % ("failed" if failures else "passed"))
    return 1 if failures else 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", default=ROOT)
    parser.add_argument("--selftest", action="store_true")
    parser.add_argument("--groups", type=int, metavar="SIZE",
                        help="print the units of the given sources, SIZE sources at most each")
    parser.add_argument("--build", help="check the unity units of this build folder")
    parser.add_argument("sources", nargs="*")
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    if args.selftest:
        return selftest()
    if args.groups:
        return run_groups(args.groups, args.sources, root)
    if args.build:
        return run_check(args.build, root)
    parser.error("--groups, --build or --selftest")


if __name__ == "__main__":
    sys.exit(main())
