#!/usr/bin/env bash
# Sets up, builds the Release tree (build/release) and runs every benchmark
# program in it with repetitions, then prints each project benchmark beside
# its baseline: BM_X and BM_X_Baseline (same arguments) in the same program,
# their median real times and the ratio project / baseline.
#
#   scripts/bench.sh [-r REPETITIONS] [-j JOBS] [PROGRAM...]
#
# PROGRAM names limit the run to those programs (e.g. pak_bench) and the
# build to what they need. A PROGRAM may also name a script bench/NAME.py
# (e.g. idle_clients: idle headless clients against the sample server),
# which measures the release client and gives its rows beside their goals.
# The JSON results and the console output of each program stay in
# build/release/bench-results/.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/release"
reps=5
jobs=4
while getopts "r:j:" opt; do
    case "$opt" in
    r) reps="$OPTARG" ;;
    j) jobs="$OPTARG" ;;
    *) echo "usage: $0 [-r REPETITIONS] [-j JOBS] [PROGRAM...]" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))

bash "$root/scripts/setup.sh"
# A compiler cache when one is installed: its cache folder is the tool's
# default unless CCACHE_DIR says otherwise; paths below the repository are
# cached relative to it, so another clone hits the same entries.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}" CCACHE_NOHASHDIR=1
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
# The benchmarks are asked for by name: scripts/run.sh configures this tree
# without them.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZK_BENCH=ON "${launcher[@]}" >/dev/null
targets=()
for name in "$@"; do
    if [ -f "$root/bench/$name.py" ]; then targets+=(zkclient); else targets+=("$name"); fi
done
if [ ${#targets[@]} -gt 0 ]; then
    cmake --build "$build" -j "$jobs" --target "${targets[@]}" >/dev/null
else
    cmake --build "$build" -j "$jobs" >/dev/null
fi

results="$build/bench-results"
mkdir -p "$results"
rm -f "$results"/*.json "$results"/*.rows

programs=()
scripts=()
if [ $# -gt 0 ]; then
    for name in "$@"; do
        if [ -f "$root/bench/$name.py" ]; then scripts+=("$name"); else programs+=("$build/bench/$name"); fi
    done
else
    for exe in "$build"/bench/*_bench; do
        [ -x "$exe" ] && programs+=("$exe")
    done
fi

failed=()
for exe in "${programs[@]}"; do
    name="$(basename "$exe")"
    echo "running $name" >&2
    if ! "$exe" --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true \
            --benchmark_out="$results/$name.json" --benchmark_out_format=json >"$results/$name.txt" 2>&1; then
        failed+=("$name")
    fi
done

for name in "${scripts[@]}"; do
    echo "running $name" >&2
    if ! /usr/bin/python3 "$root/bench/$name.py" --client "$build/app/zkclient" \
            --rows "$results/$name.rows" >"$results/$name.txt" 2>&1; then
        failed+=("$name")
    fi
done

/usr/bin/python3 - "$results" <<'PY'
import glob, json, os, sys

SCALE = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}

def show(seconds):
    for unit, factor in (("s", 1.0), ("ms", 1e-3), ("us", 1e-6)):
        if seconds >= factor:
            return "%.3g %s" % (seconds / factor, unit)
    return "%.3g ns" % (seconds / 1e-9)

rows, lonely = [], []
for path in sorted(glob.glob(os.path.join(sys.argv[1], "*.json"))):
    program = os.path.basename(path)[:-5]
    try:
        with open(path) as f:
            data = json.load(f)
    except (OSError, ValueError):
        continue
    medians = {}
    for b in data.get("benchmarks", []):
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        name = b.get("run_name", b["name"])
        medians[name] = b["real_time"] * SCALE.get(b.get("time_unit", "ns"), 1e-9)
    for name, t in medians.items():
        func, _, rest = name.partition("/")
        if func.endswith("_Baseline"):
            continue
        base = func + "_Baseline" + ("/" + rest if rest else "")
        if base in medians and medians[base] > 0:
            rows.append((program, name, t, medians[base], t / medians[base]))
        elif "%s %s" % (program, func) not in lonely:
            lonely.append("%s %s" % (program, func))

width = max([len(r[1]) for r in rows] + [9])
print("%-12s %-*s %12s %12s %8s" % ("program", width, "benchmark", "project", "baseline", "ratio"))
for program, name, t, b, ratio in rows:
    print("%-12s %-*s %12s %12s %7.2fx" % (program, width, name, show(t), show(b), ratio))
if lonely:
    print("\nwithout a baseline: " + ", ".join(lonely))

# Rows of the scripts: a measured figure beside its goal.
goals = []
for path in sorted(glob.glob(os.path.join(sys.argv[1], "*.rows"))):
    try:
        with open(path) as f:
            goals += json.load(f)
    except (OSError, ValueError):
        continue
if goals:
    width = max([len(r["name"]) for r in goals] + [9])
    print("%s%-12s %-*s %12s %12s %8s" % ("\n" if rows else "", "program", width, "benchmark", "value", "goal",
                                         "of goal"))
    for r in goals:
        print("%-12s %-*s %12.3g %12.3g %7.2fx" % (r["program"], width, r["name"], r["value"], r["goal"],
                                                  r["value"] / r["goal"]))
PY

if [ ${#failed[@]} -gt 0 ]; then
    echo "failed: ${failed[*]} (see $results/<program>.txt)" >&2
    exit 1
fi
