#!/usr/bin/env bash
# The whole playback pipeline: the real player under Wine decoding a 60 s 192 kbit/s MP3 with
# all ten equalizer bands on, the analyser on and out_wavfile writing, against native
# `mpg123 -w` on the same file, side by side in one run (RUNS paired rounds, the sides taking
# turns). CPU time (user + system) counts the player's whole process tree and the wineserver's
# share; a run of the same player started and closed with no file is subtracted, since Wine's
# own start is the start-up's business, not the pipeline's:
#   ratio = (median(player with the file) - median(player without)) / median(mpg123 -w)
# (goal: at most 1.25). Further rows take the pipeline apart (decoding and writing alone, then
# with the equalizer, then with the analyser) to show where the rest goes; with PROFILE=1 a
# perf profile of one full run is printed by library as well.
# A benchmark, run by hand; never a test.
#   usage: bench/pipeline_bench.sh WIN_BUILD_DIR [RUNS]   (e.g. build/win after tools/check)
set -euo pipefail
build=$(realpath "${1:?usage: bench/pipeline_bench.sh WIN_BUILD_DIR [RUNS]  (e.g. build/win)}")
runs=${2:-21}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
rigcmd=$root/tests/rig/rig
rig=$build/rig
dist=$build/dist/Velmor
work=$build/bench-pipeline
[[ -f $dist/Velmor.exe ]] || { echo "no $dist/Velmor.exe: build $build first" >&2; exit 1; }
rm -rf "$work"
mkdir -p "$work/rec"
mkdir -p "$work/Velmor"
cp -r "$dist/Velmor.exe" "$dist/velmorctl.exe" "$dist/Plugins" "$dist/System" "$dist/Skins" \
    "$work/Velmor/"

# One minute of 44.1 kHz stereo (pink noise on one side, a sweep on the other) as 192 kbit/s
# CBR MP3, and the size of its decode.
sox -D -n -r 44100 -b 16 -c 2 "$work/in.wav" synth 60 pinknoise sine 200-4000 gain -6
lame --quiet --cbr -b 192 "$work/in.wav" "$work/in.mp3"
mpg123 -q -w "$work/native.wav" "$work/in.mp3"

[[ -f $rig/running ]] && own_rig=0 || own_rig=1
"$rigcmd" start "$rig" 2>/dev/null
((own_rig)) && trap '"$rigcmd" stop "$rig" >/dev/null 2>&1 || true' EXIT

python3 - "$rigcmd" "$rig" "$work" "$runs" "${PROFILE:-0}" <<'EOF'
import os, statistics, subprocess, sys, time

rigcmd, rig, work, runs, profile = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5] == "1"
prog = f"{work}/Velmor"
def win(path): return "Z:" + path.replace("/", "\\")
def data_bytes(path):
    d = open(path, "rb").read(1 << 16)
    i = 12
    while i + 8 <= len(d):
        size = int.from_bytes(d[i + 4:i + 8], "little")
        if d[i:i + 4] == b"data":
            return size
        i += 8 + size + (size & 1)
    raise SystemExit(f"{path}: no data chunk")
want = data_bytes(f"{work}/native.wav")

def wineserver():
    prefix = f"WINEPREFIX={rig}/prefix".encode()
    for pid in os.listdir("/proc"):
        try:
            if open(f"/proc/{pid}/comm").read().startswith("wineserver") and \
               prefix in open(f"/proc/{pid}/environ", "rb").read().split(b"\0"):
                return int(pid)
        except OSError:
            pass
    raise SystemExit("no wineserver of the rig")
server = wineserver()
tick = os.sysconf("SC_CLK_TCK")
def server_cpu():
    fields = open(f"/proc/{server}/stat").read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / tick

# The CPU seconds of an ended child and its descendants; None while it runs (without
# waiting when nowait). The child is reaped here, not by subprocess, to get its usage.
def reap(p, nowait=False):
    pid, _, usage = os.wait4(p.pid, os.WNOHANG if nowait else 0)
    if pid == 0:
        return None
    p.returncode = 0
    return usage.ru_utime + usage.ru_stime

def native():
    return reap(subprocess.Popen(["mpg123", "-q", "-w", f"{work}/native_run.wav", f"{work}/in.mp3"]))

EQ = "use_eq=1\r\npreamp=28\r\neq_data=20,25,28,33,36,40,44,27,24,38\r\n"
def ini(keys):
    rec = win(f"{work}/rec")
    open(f"{prog}/Velmor.ini", "w", newline="").write(
        "[VelmorReg]\r\nNeedReg=0\r\n[Velmor]\r\nvolume=255\r\npan=0\r\noutname=out_wavfile.dll\r\n"
        + keys + f"[out_wavfile]\r\nfolder={rec}\r\n")
    for name in ("Velmor.m3u8", "Velmor.m3u"):
        try:
            os.remove(f"{prog}/{name}")
        except FileNotFoundError:
            pass

serial = 0
server_share = []
def player(keys, with_file, perf=None):
    """CPU seconds of one player run: the process tree and the wineserver's share."""
    global serial
    serial += 1
    cls = f"velmor_pipeline_{os.getpid()}_{serial}"
    ini(keys)
    report = f"{work}/report{serial}.txt"
    out = f"{work}/rec/in.wav"
    for f in (report, out):
        if os.path.exists(f):
            os.remove(f)
    env = dict(os.environ, VELMOR_TEST_INPUT_REPORT=win(report))
    args = [rigcmd, "exec", rig, win(f"{prog}/Velmor.exe"), f"/CLASS={cls}"]
    if with_file:
        args.append(win(f"{work}/in.mp3"))
    if perf:
        args = ["perf", "record", "-q", "-F", "999", "-o", perf, "--"] + args
    before = server_cpu()
    p = subprocess.Popen(args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # Watched through the file system only: asking the player would start Wine processes.
    deadline = time.time() + 120
    done = (lambda: os.path.exists(out) and os.path.getsize(out) >= want + 44) if with_file \
        else (lambda: os.path.exists(report))
    while not done():
        if time.time() > deadline or reap(p, nowait=True) is not None:
            raise SystemExit("the player did not get through its run")
        time.sleep(0.01)
    # One closing start in either run (another only if the first came too early), so the two
    # differ by the playback alone.
    cpu = None
    for attempt in range(20):
        subprocess.run([rigcmd, "exec", rig, win(f"{prog}/Velmor.exe"), f"/CLASS={cls}", "/CLOSE"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
        for _ in range(200):
            cpu = reap(p, nowait=True)
            if cpu is not None:
                break
            time.sleep(0.05)
        if cpu is not None:
            break
    if cpu is None:
        raise SystemExit("the player did not close")
    server_share[-1:] = []
    server_share.append(server_cpu() - before)
    return cpu + server_share[-1]

sides = {
    "mpg123 -w": native,
    "player, no file": lambda: player("use_eq=0\r\nsa=1\r\n", False),
    "player, eq + analyser": lambda: player(EQ + "sa=1\r\n", True),
    "player, decode + write": lambda: player("use_eq=0\r\nsa=0\r\n", True),
    "player, + eq": lambda: player(EQ + "sa=0\r\n", True),
    "player, + analyser": lambda: player("use_eq=0\r\nsa=1\r\n", True),
}
cpu = {name: [] for name in sides}
server_runs = {name: [] for name in sides}
for r in range(runs):
    # The sides take turns within a round, so a burst of load elsewhere does not favour one.
    for name, run in sides.items():
        server_share[:] = [0.0]
        cpu[name].append(run())
        server_runs[name].append(server_share[-1])
med = {name: statistics.median(v) for name, v in cpu.items()}
served = {name: statistics.median(v) for name, v in server_runs.items()}
base, mpg = med["player, no file"], med["mpg123 -w"]
print(f"median CPU of {runs} paired runs, 60 s of 192 kbit/s MP3 (user + system, s)")
print(f"  {'mpg123 -w':26} {mpg:7.3f}")
print(f"  {'player, no file':26} {base:7.3f}   (Wine's start and close, subtracted below;"
      f" wineserver {served['player, no file']:.3f})")
for name in ("player, eq + analyser", "player, decode + write", "player, + eq", "player, + analyser"):
    net = med[name] - base
    print(f"  {name:26} {med[name]:7.3f}   net {net:6.3f}   {net / mpg:5.2f} x mpg123"
          f"   (wineserver {served[name]:.3f})")
print(f"ratio (eq + analyser + out_wavfile) / mpg123 -w = {(med['player, eq + analyser'] - base) / mpg:.2f}"
      "   (goal <= 1.25)")
if profile:
    data = f"{work}/perf.data"
    player(EQ + "sa=1\r\n", True, perf=data)
    print("\nwhere the player's CPU goes in one full run (perf, by library):")
    report = subprocess.run(["perf", "report", "-i", data, "--stdio", "--sort", "dso", "-q"],
                            capture_output=True, text=True).stdout
    for line in report.splitlines()[:16]:
        if line.strip():
            print("  " + line.strip())
EOF
