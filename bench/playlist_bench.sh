#!/usr/bin/env bash
# Long playlists in the real player under the build tree's warm Wine rig.
#
# Default list: for each size a Velmor.m3u8 of that many "#EXTINF" entries (no file needs
# reading) is put beside the player, which is started by bench/startup/ListLoadProbe.cpp:
#   answered   from the launch until the main window answers WM_USER code 0
#   full       from the launch until the entry count (code 124) reaches the size
#   block      the longest the window took to answer one count request meanwhile
#   close      from WM_CLOSE until the process has ended; the list files are written only
#              when the list changed, so each size runs twice: as read ("list"), and with one
#              entry added before the close ("changed", which writes both files again)
#   memory     the peak and the final working set beyond the empty list's, per entry, against
#              what the list must hold: the i686 entry record and the strings' heap blocks
# The size 0 runs first and is the baseline of the same run. After every close the list the
# player wrote must equal the one it read, byte for byte.
#
# Folder scan: a tree of FOLDER_FILES empty files in many folders is handed to the player on its
# command line (/ADD); the same figures, and how many of the files were opened or read while
# the player scanned (inotify on every folder of the tree; the scan must read none).
#
# A benchmark, run by hand; never a test.
#   usage: bench/playlist_bench.sh WIN_BUILD_DIR [SIZES] [RUNS] [FOLDER_FILES]
#          (e.g. build/win "10000 100000 1000000" 3 100000; FOLDER_FILES 0 skips the scan)
set -euo pipefail
build=$(realpath "${1:?usage: bench/playlist_bench.sh WIN_BUILD_DIR [SIZES] [RUNS] [FOLDER_FILES]}")
sizes=${2:-"10000 100000 1000000"}
runs=${3:-3}
folder_files=${4:-100000}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
rigcmd=$root/tests/rig/rig
rig=$build/rig
work=$build/bench-playlist
probe=$build/bench/startup/ListLoadProbe.exe
for f in "$probe" "$build/dist/Velmor/Velmor.exe"; do
    [[ -f $f ]] || { echo "no $f: build $build first" >&2; exit 1; }
done
win() { echo "Z:${1//\//\\}"; }
start_timeout=${VELMOR_BENCH_TIMEOUT_MS:-600000}

rm -rf "$work"
mkdir -p "$work"
cp -r "$build/dist/Velmor" "$work/Velmor"
player=$work/Velmor/Velmor.exe
class=VelmorListBench

[[ -f $rig/running ]] && own_rig=0 || own_rig=1
"$rigcmd" start "$rig" 2>/dev/null
((own_rig)) && trap '"$rigcmd" stop "$rig" >/dev/null 2>&1 || true' EXIT

fresh_folder() {
    rm -f "$work/Velmor/Velmor.m3u8" "$work/Velmor/Velmor.m3u" "$work/Velmor/Velmor.ini"
    printf '[VelmorReg]\r\nNeedReg=0\r\n' >"$work/Velmor/Velmor.ini"
}

# The list of n entries in both files, as the player writes them (so they must come back
# unchanged), and what its entries need in memory on i686.
make_list() {
    python3 - "$1" "$work/list-$1.m3u8" "$work/list-$1.need" <<'EOF'
import shutil, sys
n, path, need = int(sys.argv[1]), sys.argv[2], sys.argv[3]
ENTRY = 92          # sizeof(PlaylistEntry) on i686
def block(chars):   # a std::u16string's heap block: none within the in-place buffer
    return 0 if chars <= 7 else ((2 * (chars + 1) + 8 + 7) // 8) * 8
total = 0
with open(path, "wb") as f:
    f.write(b"\xef\xbb\xbf#EXTM3U\r\n")
    for i in range(n):
        title = f"Artist {i % 997} - Song {i}"
        file = f"D:\\Music\\Artist {i % 997}\\Album {i % 89}\\{i:07d} Song.mp3"
        f.write(f"#EXTINF:{60 + i % 600},{title}\r\n{file}\r\n".encode())
        total += ENTRY + block(len(title)) + block(len(file))
with open(need, "w") as f:
    f.write(str(total))
# The ANSI copy: the same ASCII lines without the byte order mark.
with open(path, "rb") as f, open(path[:-1], "wb") as g:
    f.read(3)
    shutil.copyfileobj(f, g)
EOF
}

run_list() { # size mode
    local size=$1 mode=${2:-keep} out
    fresh_folder
    if [[ $size -gt 0 ]]; then
        cp "$work/list-$size.m3u8" "$work/Velmor/Velmor.m3u8"
        cp "$work/list-$size.m3u" "$work/Velmor/Velmor.m3u"
    fi
    # The copy on disk first: a save at close must not wait for it to be written back.
    sync
    out=$("$rigcmd" exec "$rig" "$(win "$probe")" "$(win "$player")" "$class" "$size" \
        "$start_timeout" "$mode" "/CLASS=$class" /NOREG | tr -d '\r')
    if [[ $size -gt 0 && $mode == keep ]]; then
        if cmp -s "$work/list-$size.m3u8" "$work/Velmor/Velmor.m3u8" &&
            cmp -s "$work/list-$size.m3u" "$work/Velmor/Velmor.m3u"; then
            out+=" same=1"
        else
            out+=" same=0"
        fi
    else
        out+=" same=1"
    fi
    echo "$out"
}

: >"$work/results"
# A warm-up start (Wine maps its own libraries the first time).
run_list 0 keep >/dev/null
for size in 0 $sizes; do
    [[ $size -gt 0 ]] && make_list "$size"
    for ((i = 0; i < runs; ++i)); do
        echo "list $size need=$(cat "$work/list-$size.need" 2>/dev/null || echo 0) $(run_list "$size")" \
            >>"$work/results"
        [[ $size -gt 0 ]] &&
            echo "changed $size need=0 $(run_list "$size" change)" >>"$work/results"
    done
done

if ((folder_files > 0)); then
    tree=$work/tree
    python3 - "$tree" "$folder_files" <<'EOF'
import os, sys
tree, n = sys.argv[1], int(sys.argv[2])
per = 100
for i in range(n):
    d = os.path.join(tree, f"artist{i // (per * 10):04d}", f"album{(i // per) % 10:02d}")
    if i % per == 0:
        os.makedirs(d, exist_ok=True)
    open(os.path.join(d, f"{i % per:03d} track.mp3"), "wb").close()
EOF
    sync
    for ((i = 0; i < runs; ++i)); do
        fresh_folder
        python3 "$root/bench/inotify_count.py" "$tree" "$work/inotify" &
        watcher=$!
        # The watcher is ready once it has written its first line.
        for _ in $(seq 1 200); do [[ -s $work/inotify ]] && break; sleep 0.05; done
        out=$("$rigcmd" exec "$rig" "$(win "$probe")" "$(win "$player")" "$class" \
            "$folder_files" "$start_timeout" keep "/CLASS=$class" /NOREG /ADD "\"$(win "$tree")\"" |
            tr -d '\r')
        kill -INT "$watcher"
        wait "$watcher" || true
        echo "scan $folder_files need=0 $out $(tail -1 "$work/inotify")" >>"$work/results"
    done
fi

python3 - "$work/results" <<'EOF'
import statistics, sys
rows = {}
for line in open(sys.argv[1]):
    kind, size, *fields = line.split()
    rows.setdefault((kind, int(size)), []).append(dict(f.split("=") for f in fields))
def med(key, kind, size):
    return statistics.median(float(r[key]) for r in rows[(kind, size)])
base = (("list", 0))
print("long lists in the real player under Wine, median of each size's runs")
print(f"{'':14} {'answered':>9} {'ratio':>6} {'full':>8} {'block':>7} {'close':>8} {'ratio':>6}"
      f" {'peak B/e':>9} {'kept B/e':>9} {'need B/e':>9} {'peak/need':>9} {'same':>5}")
for (kind, size), runs in rows.items():
    answered, full, block, close = (med(k, kind, size) for k in
                                    ("answered_ms", "full_ms", "max_block_ms", "close_ms"))
    ra = answered / max(med("answered_ms", *base), 0.1)
    rc = close / max(med("close_ms", *base), 0.1)
    same = all(r.get("same", "1") == "1" for r in runs)
    label = f"{kind} {size}"
    if size == 0:
        print(f"{label:14} {answered:9.0f} {'1.00':>6} {full:8.0f} {block:7.0f} {close:8.0f}"
              f" {'1.00':>6} {'-':>9} {'-':>9} {'-':>9} {'-':>9} {'-':>5}")
        continue
    peak = (med("peak_ws_kb", kind, size) - med("peak_ws_kb", *base)) * 1024 / size
    kept = (med("ws_kb", kind, size) - med("ws_kb", *base)) * 1024 / size
    need = med("need", kind, size) / size
    needs = f"{need:9.0f}" if need else f"{'-':>9}"
    ratio = f"{peak / need:9.2f}" if need else f"{'-':>9}"
    print(f"{label:14} {answered:9.0f} {ra:6.2f} {full:8.0f} {block:7.0f} {close:8.0f} {rc:6.2f}"
          f" {peak:9.0f} {kept:9.0f} {needs} {ratio} {'yes' if same else 'NO':>5}")
    if kind == "scan":
        print(f"{'':14} files opened {runs[-1].get('opened', '?')}, read {runs[-1].get('read', '?')}"
              " during the scan")
EOF
