#!/usr/bin/env bash
# Decode throughput of in_mpeg.dll, in_flac.dll and in_vorbis.dll (extended read, under Wine)
# against Debian's native libmpg123, libFLAC and libvorbisfile, on the same file per codec, in
# one run. Both sides decode to 16-bit PCM in memory and time themselves in-process (open
# included, no process start, nothing written; the best of ROUNDS x RUNS decodes), so
#   ratio = plug-in throughput / native throughput   (1.0 = as fast; the goal is at least 0.8)
# The "lib" column runs the native program's code as a Windows program on the very static
# libraries the plug-ins link, under Wine: plug-in/lib is the plug-ins' own cost, lib/native
# that of the 32-bit library build under Wine.
# A benchmark, run by hand; never a test.
#   usage: bench/codecs_bench.sh WIN_BUILD_DIR [ROUNDS [RUNS]]
#          (e.g. build/win after tools/check; uses that tree's Wine rig)
set -euo pipefail
build=$(realpath "${1:?usage: bench/codecs_bench.sh WIN_BUILD_DIR [ROUNDS [RUNS]]  (e.g. build/win)}")
rounds=${2:-8} # enough rounds that a busy moment on a shared machine rarely decides the best
runs=${3:-5}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
rigcmd=$root/tests/rig/rig
rig=$build/rig
work=$build/bench-codecs
plugins=$build/dist/Velmor/Plugins
for dll in in_mpeg in_flac in_vorbis; do
    [[ -f $plugins/$dll.dll ]] || { echo "no $plugins/$dll.dll: build $build first" >&2; exit 1; }
done
win() { echo "Z:${1//\//\\}"; }
rm -rf "$work"
mkdir -p "$work"

c++ -O2 -std=c++20 "$root/bench/codecs/NativeDecode.cpp" \
    $(pkg-config --cflags --libs libmpg123 flac vorbisfile) -o "$work/NativeDecode"
wincxx=(i686-w64-mingw32-g++-posix -O2 -std=c++20 -msse2 -mfpmath=sse -static)
"${wincxx[@]}" -municode -I"$root/sdk" "$root/bench/codecs/PluginDecode.cpp" \
    -o "$work/PluginDecode.exe"
deps=${VELMOR_DEPS:-/var/cache/velmor-deps}/i686-w64-mingw32
"${wincxx[@]}" -DFLAC__NO_DLL -I"$deps/include" "$root/bench/codecs/NativeDecode.cpp" \
    "$deps"/lib/{libmpg123,libFLAC,libvorbisfile,libvorbis,libogg}.a -lshlwapi \
    -o "$work/LibDecode.exe"

# One minute of 44.1 kHz stereo: pink noise on one side, a sweep on the other.
sox -D -n -r 44100 -b 16 -c 2 "$work/in.wav" synth 60 pinknoise sine 200-4000 gain -6
flac -s -f -o "$work/in.flac" "$work/in.wav"
oggenc -Q -o "$work/in.ogg" "$work/in.wav"
lame --quiet -V2 "$work/in.wav" "$work/in.mp3"

# The tree's own rig; stopped again only if this script started it.
[[ -f $rig/running ]] && own_rig=0 || own_rig=1
"$rigcmd" start "$rig" 2>/dev/null
((own_rig)) && trap '"$rigcmd" stop "$rig" >/dev/null 2>&1 || true' EXIT

field() { awk -v k="$1" '{ for (i = 1; i < NF; ++i) if ($i == k) print $(i + 1) }'; }
min() { python3 -c 'import sys; print(min(float(a) for a in sys.argv[1:] if a))' "$@"; }
printf '%-7s %10s %10s %10s %7s %12s   (best of %d x %d, 60 s of 44.1 kHz stereo)\n' \
    codec native_ms lib_ms plugin_ms ratio plug-in/lib "$rounds" "$runs"
# codec : file : plug-in
for entry in mp3:in.mp3:in_mpeg flac:in.flac:in_flac vorbis:in.ogg:in_vorbis; do
    IFS=: read -r codec name dll <<<"$entry"
    n_us= l_us= p_us=
    # Rounds alternate the three sides, so a burst of load elsewhere does not favour one.
    for ((round = 0; round < rounds; ++round)); do
        native=$("$work/NativeDecode" "$codec" "$work/$name" "$runs")
        lib=$("$rigcmd" exec "$rig" "$(win "$work/LibDecode.exe")" "$codec" "$(win "$work/$name")" \
            "$runs" | tr -d '\r')
        plugin=$("$rigcmd" exec "$rig" "$(win "$work/PluginDecode.exe")" \
            "$(win "$plugins/$dll.dll")" "$(win "$work/$name")" "$runs" | tr -d '\r')
        n_us=$(min "$n_us" "$(field best_us <<<"$native")")
        l_us=$(min "$l_us" "$(field best_us <<<"$lib")")
        p_us=$(min "$p_us" "$(field best_us <<<"$plugin")")
    done
    n_frames=$(field frames <<<"$native") p_frames=$(field frames <<<"$plugin")
    note=
    [[ $n_frames == "$p_frames" ]] || note="  (frames differ: native $n_frames, plug-in $p_frames)"
    python3 -c 'import sys; n, l, p = (max(float(a), 1.0) for a in sys.argv[2:5])
print(f"{sys.argv[1]:7} {n / 1e3:10.1f} {l / 1e3:10.1f} {p / 1e3:10.1f} {n / p:7.2f} {l / p:12.2f}"
      + sys.argv[5])' "$codec" "$n_us" "$l_us" "$p_us" "$note"
done
