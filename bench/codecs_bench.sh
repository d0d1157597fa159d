#!/usr/bin/env bash
# Decode throughput of in_flac.dll, in_vorbis.dll and in_mpeg.dll (extended reading, under Wine)
# against the native reference decoders (flac -d, oggdec, mpg123 -w) on the same files, in one
# run; prints the ratio
# reference time / plug-in time (1.0 = as fast; the goal is at least 0.8).
#   usage: bench/codecs_bench.sh WIN_BUILD_DIR      (e.g. build/h-win, after building it)
set -euo pipefail
build=$(realpath "${1:?}")
root=$(dirname "$0")/..
rigcmd=$root/tests/rig/rig
rig=$build/bench-rig
work=$build/bench-codecs
harness=$build/tests/plugins/harness/plugin_harness.exe
plugins=$build/dist/Velmor/Plugins
win() { echo "Z:${1//\//\\}"; }
ms() { date +%s%3N; }
rm -rf "$work"
mkdir -p "$work"
"$rigcmd" start "$rig" >/dev/null
trap '"$rigcmd" stop "$rig" >/dev/null 2>&1 || true' EXIT
sox -D -n -r 44100 -b 16 -c 2 "$work/in.wav" synth 180 sine 200-4000 sine 3000 gain -3
flac -s -f -o "$work/in.flac" "$work/in.wav"
oggenc -Q -o "$work/in.ogg" "$work/in.wav"
lame --quiet -V2 "$work/in.wav" "$work/in.mp3"
# codec : file : plug-in
for entry in flac:in.flac:in_flac vorbis:in.ogg:in_vorbis mp3:in.mp3:in_mpeg; do
    IFS=: read -r codec name dll <<<"$entry"
    file=$work/$name
    start=$(ms)
    case $codec in
    flac) flac -s -f -d -o "$work/ref.wav" "$file" ;;
    vorbis) oggdec -Q -o "$work/ref.wav" "$file" ;;
    mp3) mpg123 -q -w "$work/ref.wav" "$file" ;;
    esac
    ref=$(($(ms) - start))
    # The harness times the decoding itself, without Wine's start-up.
    line=$("$rigcmd" exec "$rig" "$(win "$harness")" read "$(win "$plugins/$dll.dll")" \
        "$(win "$file")" "$(win "$work/got.raw")" | tr -d '\r')
    plugin=${line##* ms }
    python3 -c "import sys; r, p = int(sys.argv[2]), max(int(sys.argv[3]), 1); print(f'{sys.argv[1]:7} reference {r} ms, plug-in {p} ms, ratio {r / p:.2f}')" \
        "$codec" "$ref" "$plugin"
done
