#!/usr/bin/env bash
# Start-up of the player against a bare Win32 window program of our own
# (bench/startup/BareWindow.cpp), alternately, under the same warm Wine (the build tree's rig).
# bench/startup/StartupProbe.cpp times each start from the launch:
#   answered  until the main window answers WM_USER code 0 (the message loop runs)
#   painted   until the main window is shown with nothing left to paint (its paint done)
#   shown     until, painted, a pixel of it on the screen differs from the screen before the
#             launch (what the user sees: the figure the goal is for, at most 1.5 the bare one)
#   close     from WM_CLOSE until the process has ended
# and the script prints the median of each and the ratio player / bare. Both programs are
# measured the same way, by the same probe. Should the player keep its window hidden there is
# no painted figure, and the baseline runs hidden too, so close is compared like for like: on
# the rig's X server (no window manager) Wine takes about 2 s to withdraw a window that was shown.
# With --trace the player alone starts RUNS times with its start-up trace on (VELMOR_STARTUP_TRACE,
# base/win32/StartupTrace.h), and the script prints the median time of each mark since the
# process was created and the step from the mark before: where the start spends its time.
# A benchmark, run by hand; never a test.
#   usage: bench/startup_bench.sh [--trace] WIN_BUILD_DIR [RUNS]
#          (e.g. build/win after tools/check; RUNS per program, default 21)
set -euo pipefail
trace=0
if [[ ${1:-} == --trace ]]; then
    trace=1
    shift
fi
usage="usage: bench/startup_bench.sh [--trace] WIN_BUILD_DIR [RUNS]  (e.g. build/win)"
build=$(realpath "${1:?$usage}")
runs=${2:-21}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
rigcmd=$root/tests/rig/rig
rig=$build/rig
work=$build/bench-startup
probe=$build/bench/startup/StartupProbe.exe
bare=$build/bench/startup/BareWindow.exe
for f in "$probe" "$bare" "$build/dist/Velmor/Velmor.exe"; do
    [[ -f $f ]] || { echo "no $f: build $build first" >&2; exit 1; }
done
win() { echo "Z:${1//\//\\}"; }

# A program folder of its own, with the first-run setup off, so the runs start the same way
# and leave the build's folder alone.
rm -rf "$work"
mkdir -p "$work"
cp -r "$build/dist/Velmor" "$work/Velmor"
printf '[VelmorReg]\r\nNeedReg=0\r\n' >"$work/Velmor/Velmor.ini"
player=$work/Velmor/Velmor.exe
class=VelmorStartupBench

# The tree's own rig; stopped again only if this script started it.
[[ -f $rig/running ]] && own_rig=0 || own_rig=1
"$rigcmd" start "$rig" 2>/dev/null
((own_rig)) && trap '"$rigcmd" stop "$rig" >/dev/null 2>&1 || true' EXIT

paint_timeout=3000
run_player() {
    "$rigcmd" exec "$rig" "$(win "$probe")" "$(win "$player")" "$class" "$paint_timeout" \
        "/CLASS=$class" /NOREG | tr -d '\r'
}
run_bare() {
    "$rigcmd" exec "$rig" "$(win "$probe")" "$(win "$bare")" "$class" "$paint_timeout" \
        $bare_mode "$class" | tr -d '\r'
}

if ((trace)); then
    run_player >/dev/null
    : >"$work/trace"
    for ((i = 0; i < runs; ++i)); do
        rm -f "$work/trace.run"
        echo "probe $(VELMOR_STARTUP_TRACE="$(win "$work/trace.run")" run_player)" >>"$work/trace"
        [[ -f $work/trace.run ]] && tr -d '\r' <"$work/trace.run" | sed "s/^/$i /" >>"$work/trace"
    done
    python3 - "$work/trace" "$runs" <<'EOF'
import collections, statistics, sys
marks = collections.OrderedDict()
probe = collections.defaultdict(list)
seen = set()
for line in open(sys.argv[1]):
    if line.startswith("probe "):
        for field in line.split()[1:]:
            key, value = field.split("=")
            if value != "none":
                probe[key].append(float(value))
        continue
    run, rest = line.split(" ", 1)
    name, ms = rest.rsplit(" ", 1)
    if (run, name) not in seen:  # a mark's first time in each run
        seen.add((run, name))
        marks.setdefault(name, []).append(float(ms))
print(f"start-up trace, {sys.argv[2]} runs, median ms since the process was created")
before = 0.0
for name, values in marks.items():
    at = statistics.median(values)
    print(f"{name:16} {at:8.1f} {at - before:+8.1f}")
    before = at
print("probe (ms since the launch): " +
      " ".join(f"{k}={statistics.median(v):.0f}" for k, v in probe.items()))
EOF
    exit 0
fi

# One warm-up start of each (Wine loads its own libraries the first time), which also tells
# whether the player shows its window yet.
first=$(run_player)
bare_mode=
if [[ $first == *"painted_ms=none"* ]]; then
    bare_mode=--hidden
    paint_timeout=0
fi
run_bare >/dev/null

: >"$work/results"
for ((i = 0; i < runs; ++i)); do
    # Alternating, so a burst of load elsewhere does not favour one side.
    echo "bare $(run_bare)" >>"$work/results"
    echo "player $(run_player)" >>"$work/results"
done

python3 - "$work/results" "$runs" "${bare_mode:-shown}" <<'EOF'
import statistics, sys
rows = {"bare": [], "player": []}
for line in open(sys.argv[1]):
    name, *fields = line.split()
    rows[name].append(dict(f.split("=") for f in fields))
def median(name, key):
    values = [float(r[key]) for r in rows[name] if r.get(key) not in (None, "none")]
    return statistics.median(values) if len(values) == len(rows[name]) else None
print(f"start-up, {sys.argv[2]} alternating runs each (baseline window {sys.argv[3].lstrip('-')}),"
      " median ms")
print(f"{'':10} {'bare':>8} {'player':>8} {'ratio':>7}")
for key, label in (("answered_ms", "answered"), ("painted_ms", "painted"), ("shown_ms", "shown"),
                   ("close_ms", "close")):
    b, p = median("bare", key), median("player", key)
    if b is None or p is None:
        print(f"{label:10} {'-' if b is None else f'{b:.0f}':>8} "
              f"{'-' if p is None else f'{p:.0f}':>8} {'-':>7}   (not shown)")
        continue
    print(f"{label:10} {b:8.0f} {p:8.0f} {p / max(b, 0.1):7.2f}")
EOF
