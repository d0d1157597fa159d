#!/usr/bin/env bash
# DSP and vis plug-ins run by plugin_harness.exe as the player runs them: dsp_crossfeed.dll's
# three presets against Debian's native libbs2b on the same input (within 1 LSB), the test DSP
# plug-in's calls and sample-count changes, and the test vis plug-in's record of its frames.
#   usage: dsp_test.sh plugin_harness.exe PLUGIN_DIR TEST_PLUGIN_DIR RIG_DIR WORK_DIR
set -euo pipefail
harness=$(realpath "${1:?}")
plugins=$(realpath "${2:?}")
testplugins=$(realpath "${3:?}")
rig=${4:?}
work=${5:?}
here=$(cd "$(dirname "$0")" && pwd)
rigcmd=$here/../../rig/rig
rm -rf "$work"
mkdir -p "$work"
work=$(realpath "$work")
# shellcheck source=../testlib.sh
source "$here/../testlib.sh"
run() { "$rigcmd" exec "$rig" "$(win "$harness")" "$@" | tr -d '\r'; } # Wine prints CR LF

# Frames of two raw files within one LSB of each other (signed little-endian of BITS).
within_lsb() { # a b bits
    python3 - "$@" <<'PY'
import sys
a, b, bits = open(sys.argv[1], 'rb').read(), open(sys.argv[2], 'rb').read(), int(sys.argv[3])
n = bits // 8
if len(a) != len(b) or not a:
    print(f"  lengths {len(a)} and {len(b)}"); sys.exit(1)
worst = max(abs(int.from_bytes(a[i:i + n], 'little', signed=True) -
                int.from_bytes(b[i:i + n], 'little', signed=True)) for i in range(0, len(a), n))
changed = sum(a[i:i + n] != b[i:i + n] for i in range(0, len(a), n))
print(f"  worst difference {worst} LSB")
sys.exit(0 if worst <= 1 else 1)
PY
}

# ---- crossfeed against libbs2b --------------------------------------------------------------
# preset : fcut : feed (tenths of dB), as the library's own presets
presets=("0:700:45" "1:700:60" "2:650:95")
for p in "${presets[@]}"; do
    IFS=: read -r index fcut feed <<<"$p"
    printf '[dsp_crossfeed]\r\npreset=%s\r\n' "$index" >"$work/preset$index.ini"
    for fmt in 44100:16 96000:24; do
        IFS=: read -r rate bits <<<"$fmt"
        name=p${index}_${rate}_$bits
        # Left and right differ, so crossfeed has something to mix.
        sox -D -n -r "$rate" -b "$bits" -c 2 -t raw "$work/$name.in" \
            synth 2 sine 300 pinknoise gain -3
        python3 "$here/bs2b_reference.py" "$work/$name.in" "$work/$name.want" "$rate" "$bits" \
            "$fcut" "$feed"
        run dsp "$(win "$plugins/dsp_crossfeed.dll")" 0 "$(win "$work/$name.in")" \
            "$(win "$work/$name.got")" "$rate" 2 "$bits" --ini "$(win "$work/preset$index.ini")" \
            >"$work/$name.log" 2>&1 || true
        check "crossfeed preset $index at $rate Hz, $bits bits = libbs2b" \
            within_lsb "$work/$name.got" "$work/$name.want" "$bits"
        check "crossfeed preset $index changes the sound" \
            bash -c '! cmp -s "$1" "$2"' _ "$work/$name.got" "$work/$name.in"
    done
done
# Mono passes untouched; the header is a DSP header the host accepts.
sox -D -n -r 44100 -b 16 -c 1 -t raw "$work/mono.in" synth 0.5 sine 500
run dsp "$(win "$plugins/dsp_crossfeed.dll")" 0 "$(win "$work/mono.in")" "$(win "$work/mono.got")" \
    44100 1 16 >"$work/mono.log" 2>&1 || true
check "crossfeed leaves mono alone" cmp -s "$work/mono.in" "$work/mono.got"
check "crossfeed header version" grep -q '^header 0x20 ' "$work/mono.log"
run dsp "$(win "$plugins/dsp_crossfeed.dll")" 1 "$(win "$work/mono.in")" "$(win "$work/none.got")" \
    44100 1 16 >"$work/none.log" 2>&1 || true
check "crossfeed has one module" grep -q '^no module' "$work/none.log"

# The configure box: the three presets, the saved one checked; OK stores the choice, which the
# next run uses, and Cancel stores nothing.
title="Кроссфид для наушников"
printf '[Velmor]\r\nvolume=200\r\n' >"$work/configure.ini"
run dspconfigure "$(win "$plugins/dsp_crossfeed.dll")" 0 "$(win "$work/configure.ini")" "$title" 2 ok \
    >"$work/configure1.out" 2>&1 || true
check "crossfeed configure box lists three presets" \
    test "$(grep -c '^choice [0-2] ' "$work/configure1.out")" = 3
check "crossfeed configure box: the default preset checked" grep -q '^choice 0 .* checked$' "$work/configure1.out"
check "crossfeed configure box owned by the player's window" grep -q '^dialog owner parent' "$work/configure1.out"
check "crossfeed configure box: OK saves preset 2" grep -q '^preset=2' "$work/configure.ini"
check "crossfeed configure box keeps the other sections" grep -q '^volume=200' "$work/configure.ini"
run dspconfigure "$(win "$plugins/dsp_crossfeed.dll")" 0 "$(win "$work/configure.ini")" "$title" 1 cancel \
    >"$work/configure2.out" 2>&1 || true
check "crossfeed configure box shows the saved preset" grep -q '^choice 2 .* checked$' "$work/configure2.out"
check "crossfeed configure box: Cancel keeps preset 2" grep -q '^preset=2' "$work/configure.ini"
run dsp "$(win "$plugins/dsp_crossfeed.dll")" 0 "$(win "$work/p2_44100_16.in")" \
    "$(win "$work/configured.got")" 44100 2 16 --ini "$(win "$work/configure.ini")" \
    >"$work/configured.log" 2>&1 || true
check "crossfeed plays the preset chosen in its box" cmp -s "$work/configured.got" "$work/p2_44100_16.got"

# ---- the test DSP plug-in --------------------------------------------------------------------
export VELMOR_TEST_PLUGIN_LOG=$work/dsp.log VELMOR_TEST_PLUGIN_CTL=$work/dsp.ctl
: >"$work/dsp.ctl"
sox -D -n -r 22050 -b 16 -c 2 -t raw "$work/tone.in" synth 0.5 sine 440 gain -6
frames=$(($(stat -c %s "$work/tone.in") / 4))
blocks=$(((frames + 575) / 576))
run dsp "$(win "$testplugins/dsp_test.dll")" 0 "$(win "$work/tone.in")" "$(win "$work/pass.got")" \
    22050 2 16 >"$work/pass.out" 2>&1 || true
check "dsp_test passes samples on" cmp -s "$work/tone.in" "$work/pass.got"
check "dsp_test logs init with the host's fields" grep -q $'\tinit 0 parent=' "$work/dsp.log"
check "dsp_test sees every block" \
    test "$(grep -c $'\tmodifySamples 0 count=[0-9]* bits=16 channels=2 rate=22050' "$work/dsp.log")" = "$blocks"
check "dsp_test quit" grep -q $'\tquit 0' "$work/dsp.log"

: >"$work/dsp.log"
run dsp "$(win "$testplugins/dsp_test.dll")" 1 "$(win "$work/tone.in")" "$(win "$work/invert.got")" \
    22050 2 16 >"$work/invert.out" 2>&1 || true
check "dsp_test module 1 inverts" python3 -c '
import array, sys
a = array.array("h", open(sys.argv[1], "rb").read()); b = array.array("h", open(sys.argv[2], "rb").read())
sys.exit(0 if len(a) == len(b) and all(y == (32767 if x == -32768 else -x) for x, y in zip(a, b)) else 1)' \
    "$work/tone.in" "$work/invert.got"

for delta in -100 50; do
    echo "dsp_test.dll:count_delta=$delta" >"$work/dsp.ctl"
    run dsp "$(win "$testplugins/dsp_test.dll")" 0 "$(win "$work/tone.in")" \
        "$(win "$work/delta$delta.got")" 22050 2 16 >"$work/delta$delta.out" 2>&1 || true
    want=0
    while read -r _ given kept; do
        want=$((want + (given + delta > 0 ? given + delta : 0)))
    done < <(grep '^block ' "$work/delta$delta.out")
    check "dsp_test count change $delta reaches the output" \
        test "$(stat -c %s "$work/delta$delta.got")" = $((want * 4))
    check "dsp_test answers count $delta" grep -q "^block 576 $((576 + delta))\$" "$work/delta$delta.out"
done
: >"$work/dsp.ctl"
run dsp "$(win "$testplugins/dsp_test_badversion.dll")" 0 "$(win "$work/tone.in")" \
    "$(win "$work/bad.got")" 22050 2 16 >"$work/bad.out" 2>&1 && status=0 || status=$?
check "a header of version 0x30 is refused" test "$status" = 2
check "the bad header's version" grep -q '^header 0x30 ' "$work/bad.out"

# ---- the test vis plug-in ---------------------------------------------------------------------
export VELMOR_TEST_PLUGIN_LOG=$work/vis.log VELMOR_TEST_PLUGIN_CTL=$work/vis.ctl
printf 'vis_test.dll:latency=25\nvis_test.dll:delay=7\nvis_test.dll:spectrum=1\n' >"$work/vis.ctl"
run vis "$(win "$testplugins/vis_test.dll")" 0 12 >"$work/vis.out" 2>&1 || true
check "vis_test fields" grep -q '^fields latency 25 delay 7 spectrum 1 waveform 2' "$work/vis.out"
check "vis_test init with rate and channels" grep -q $'\tinit rate=44100 channels=2' "$work/vis.log"
# Every frame the host wrote is the frame the plug-in recorded.
grep '^frame ' "$work/vis.out" | sed 's/^frame /render /' >"$work/vis.given"
grep -o $'\trender .*' "$work/vis.log" | tr -d '\t' >"$work/vis.recorded"
check "vis_test records the 12 frames it was given" \
    bash -c 'test "$(wc -l <"$1")" = 12 && cmp -s "$1" "$2"' _ "$work/vis.given" "$work/vis.recorded"
check "vis_test quit" grep -q $'\tquit renders=12' "$work/vis.log"

: >"$work/vis.log"
printf 'vis_test.dll:stop_after=3\n' >"$work/vis.ctl"
run vis "$(win "$testplugins/vis_test.dll")" 0 12 >"$work/stop.out" 2>&1 || true
check "vis_test asks to stop at its third frame" \
    bash -c 'test "$(grep -c "^render 0" "$1")" = 2 && grep -q "^render 1" "$1"' _ "$work/stop.out"
printf 'vis_test.dll:init_result=1\n' >"$work/vis.ctl"
run vis "$(win "$testplugins/vis_test.dll")" 0 12 >"$work/noinit.out" 2>&1 || true
check "vis_test not ready: no render" \
    bash -c 'grep -q "^init 1" "$1" && ! grep -q "^render" "$1"' _ "$work/noinit.out"

exit $fail
