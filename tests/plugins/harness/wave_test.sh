#!/usr/bin/env bash
# Plays sox-made WAVE files of every supported format through in_wave.dll into the harness's
# capture output and compares the samples with sox's own decoding; checks seeking, broken
# files, the setInfo reports, out_wavfile's files (read back by sox and Python) and out_mixer
# at the rig's ALSA capture: samples, volume and pan, pause, flush and its reported times.
#   usage: wave_test.sh plugin_harness.exe PLUGIN_DIR RIG_DIR WORK_DIR
set -euo pipefail
# shellcheck source=../testlib.sh
source "$(dirname "$0")/../testlib.sh"
harness_setup "$@"

# name : sox output options : expected-sample conversion (raw = identical bytes)
cases=(
    "u8_mono_8000:-r 8000 -b 8 -e unsigned -c 1:raw"
    "s16_stereo_44100:-r 44100 -b 16 -c 2:raw"
    "s24_stereo_96000:-r 96000 -b 24 -c 2:raw"
    "s16_6ch_48000:-r 48000 -b 16 -c 6:raw"
    "s24_8ch_22050:-r 22050 -b 24 -c 8:raw"
    "s32_stereo_48000:-r 48000 -b 32 -c 2:top24"
    "f32_stereo_44100:-r 44100 -b 32 -e floating-point -c 2:float24"
    "f32_3ch_32000:-r 32000 -b 32 -e floating-point -c 3:float24"
)
for c in "${cases[@]}"; do
    IFS=: read -r name opts conv <<<"$c"
    wav=$work/$name.wav
    # shellcheck disable=SC2086
    sox -D -n $opts "$wav" synth 0.7 sine 440 sine 1234 gain -1
    sox -D "$wav" -t raw "$work/$name.sox.raw"
    case $conv in
    raw) cp "$work/$name.sox.raw" "$work/$name.want" ;;
    top24) python3 -c "import sys;d=open(sys.argv[1],'rb').read();open(sys.argv[2],'wb').write(b''.join(d[i+1:i+4] for i in range(0,len(d),4)))" "$work/$name.sox.raw" "$work/$name.want" ;;
    float24) python3 - "$work/$name.sox.raw" "$work/$name.want" <<'PY'
import array, math, sys
f = array.array('f', open(sys.argv[1], 'rb').read())
out = bytearray()
for x in f:
    v = 0 if math.isnan(x) else max(-8388608, min(8388607, int(math.copysign(math.floor(abs(x) * 8388608.0 + 0.5), x))))
    out += (v & 0xFFFFFF).to_bytes(3, 'little')
open(sys.argv[2], 'wb').write(out)
PY
    ;;
    esac
    run play "$(win "$plugins/in_wave.dll")" "$(win "$wav")" "$(win "$work/$name.got")" >"$work/$name.log" 2>&1 || true
    check "decode $name" same "$work/$name.got" "$work/$name.want"
    check "end-of-track $name" grep -q '^end 0' "$work/$name.log"
    # setInfo reports the file's own rate: kbps = rate x channels x bits / 1000, kHz truncated.
    rate=$(sed -E 's/.*-r ([0-9]+).*/\1/' <<<"$opts")
    bits=$(sed -E 's/.*-b ([0-9]+).*/\1/' <<<"$opts")
    ch=$(sed -E 's/.*-c ([0-9]+).*/\1/' <<<"$opts")
    check "setInfo $name" grep -qx "setInfo $((rate * ch * bits / 1000)) $((rate / 1000)) $ch 1" \
        <(tr -d '\r' <"$work/$name.log")
done

# WAVE_FORMAT_EXTENSIBLE: the 16-bit stereo file with its fmt chunk rewritten.
python3 - "$work/s16_stereo_44100.wav" "$work/ext.wav" <<'PY'
import struct, sys
d = open(sys.argv[1], 'rb').read()
i = d.index(b'fmt ')
size = struct.unpack_from('<I', d, i + 4)[0]
tag, ch, rate, brate, align, bits = struct.unpack_from('<HHIIHH', d, i + 8)
ext = struct.pack('<HHIIHHHHI', 0xFFFE, ch, rate, brate, align, bits, 22, bits, 3)
ext += struct.pack('<IHH', 1, 0, 0x10) + bytes([0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71])
rest = d[i + 8 + size:]
body = d[12:i] + b'fmt ' + struct.pack('<I', len(ext)) + ext + rest
open(sys.argv[2], 'wb').write(b'RIFF' + struct.pack('<I', len(body) + 4) + b'WAVE' + body)
PY
run play "$(win "$plugins/in_wave.dll")" "$(win "$work/ext.wav")" "$(win "$work/ext.got")" >"$work/ext.log" 2>&1 || true
check "decode extensible" same "$work/ext.got" "$work/s16_stereo_44100.want"

# Seeking: 2 s at 44.1 kHz, jump to 1000 ms once 300 ms were written; everything captured
# after the flush must be the file from sample 44100 on.
sox -D -n -r 44100 -b 16 -c 2 "$work/seek.wav" synth 2 sine 200-2000
sox -D "$work/seek.wav" -t raw "$work/seek.raw"
tail -c +$((44100 * 4 + 1)) "$work/seek.raw" >"$work/seek.want"
run play "$(win "$plugins/in_wave.dll")" "$(win "$work/seek.wav")" "$(win "$work/seek.got")" --seek 1000 >"$work/seek.log" 2>&1 || true
check "seek lands on sample 44100" same "$work/seek.got" "$work/seek.want"
check "seek flushed the output at 1000" grep -q '^flush 1000' "$work/seek.log"

# Tags and length through the extended-information export.
sox -D -n -r 8000 -b 16 -c 1 "$work/tags.wav" synth 1.5 sine 500
python3 - "$work/tags.wav" <<'PY'
import struct, sys
p = sys.argv[1]
d = bytearray(open(p, 'rb').read())
def sub(i, v):
    v = v.encode('utf-8') + b'\0'
    if len(v) % 2: v += b'\0'
    return i + struct.pack('<I', len(v)) + v
info = b'INFO' + sub(b'INAM', 'Мелодия') + sub(b'IART', 'Автор')
d += b'LIST' + struct.pack('<I', len(info)) + info
struct.pack_into('<I', d, 4, len(d) - 8)
open(p, 'wb').write(d)
PY
check "tag title" test "$(run info "$(win "$plugins/in_wave.dll")" "$(win "$work/tags.wav")" title | tr -d '\r')" = "Мелодия"
check "tag length" test "$(run info "$(win "$plugins/in_wave.dll")" "$(win "$work/tags.wav")" length | tr -d '\r')" = "1500"

# Broken files: a clear failure (play returns non-zero), no crash, no end-of-track.
good=$work/s16_stereo_44100.wav
head -c 30 "$good" >"$work/bad_cut_header.wav"
head -c 11 "$good" >"$work/bad_tiny.wav"
head -c 4000 /dev/urandom >"$work/bad_garbage.wav"
: >"$work/bad_empty.wav"
python3 -c "import sys;d=bytearray(open(sys.argv[1],'rb').read());d[20]=0x55;open(sys.argv[2],'wb').write(d)" "$good" "$work/bad_codec.wav"
python3 -c "import sys;d=bytearray(open(sys.argv[1],'rb').read());d[22]=0;open(sys.argv[2],'wb').write(d)" "$good" "$work/bad_channels.wav"
for f in "$work"/bad_*.wav "$work/missing.wav"; do
    set +e
    run play "$(win "$plugins/in_wave.dll")" "$(win "$f")" "$(win "$work/bad.got")" >"$work/bad.log" 2>&1
    rc=$?
    set -e
    check "clear failure $(basename "$f")" test $rc -eq 2
done
# A file cut inside its samples plays what is there.
head -c 20000 "$good" >"$work/cut_data.wav"
run play "$(win "$plugins/in_wave.dll")" "$(win "$work/cut_data.wav")" "$(win "$work/cut.got")" >"$work/cut.log" 2>&1 || true
check "cut data plays its whole frames" same "$work/cut.got" <(head -c $(((20000 - 44) / 4 * 4)) "$work/s16_stereo_44100.want")

# out_wavfile, driven directly: the folder comes from the ini section, the name from the
# playing entry; the file must read back in sox and Python's wave module.
mkdir -p "$work/rec"
printf '[out_wavfile]\nfolder=%s\n' "$(win "$work/rec")" >"$work/velmor.ini"
for spec in "s16_stereo_44100 44100 2 16" "u8_mono_8000 8000 1 8" "s24_8ch_22050 22050 8 24"; do
    read -r name rate ch bits <<<"$spec"
    run write "$(win "$plugins/out_wavfile.dll")" "$(win "$work/$name.want")" "$rate" "$ch" "$bits" \
        "$(win "/music/$name.flac")" "$(win "$work/velmor.ini")" >/dev/null 2>&1 || true
    out=$work/rec/$name.wav
    check "out_wavfile $name written" test -s "$out"
    check "out_wavfile $name format (sox)" test "$(sox --i -r "$out" 2>/dev/null)/$(sox --i -c "$out" 2>/dev/null)/$(sox --i -b "$out" 2>/dev/null)" = "$rate/$ch/$bits"
    check "out_wavfile $name samples (sox)" same <(sox "$out" -t raw - 2>/dev/null) "$work/$name.want"
done
check "out_wavfile read by Python's wave" python3 - "$work/rec/s16_stereo_44100.wav" "$work/s16_stereo_44100.want" "$work/rec/u8_mono_8000.wav" "$work/u8_mono_8000.want" <<'PY'
import sys, wave
for path, want in ((sys.argv[1], sys.argv[2]), (sys.argv[3], sys.argv[4])):
    with wave.open(path) as w:
        if w.readframes(w.getnframes()) != open(want, 'rb').read():
            sys.exit(1)
PY
# A second recording of the same name never overwrites the first.
run write "$(win "$plugins/out_wavfile.dll")" "$(win "$work/u8_mono_8000.want")" 8000 1 8 \
    "$(win "/music/u8_mono_8000.flac")" "$(win "$work/velmor.ini")" >/dev/null 2>&1 || true
check "out_wavfile keeps earlier files" test -s "$work/rec/u8_mono_8000 (2).wav"
# An entry named like a device must not be opened as one: the recording gets a name of its own.
for dev in CON NUL com1 LPT0; do
    mkdir -p "$work/rec_$dev"
    printf '[out_wavfile]\nfolder=%s\n' "$(win "$work/rec_$dev")" >"$work/dev.ini"
    run write "$(win "$plugins/out_wavfile.dll")" "$(win "$work/u8_mono_8000.want")" 8000 1 8 \
        "$(win "/music/$dev.flac")" "$(win "$work/dev.ini")" >/dev/null 2>&1 || true
    check "out_wavfile refuses the device name $dev" same <(sox "$work/rec_$dev/Velmor.wav" -t raw - 2>/dev/null) "$work/u8_mono_8000.want"
done
# A recording cut short (the process killed before close) still reads as all its sound but the
# last second: the header follows the data while recording.
mkdir -p "$work/rec_kill"
printf '[out_wavfile]\nfolder=%s\n' "$(win "$work/rec_kill")" >"$work/kill.ini"
for spec in "s16_stereo 44100 2 16 signed-integer" "u8_mono 8000 1 8 unsigned-integer"; do
    read -r name rate ch bits enc <<<"$spec"
    sox -D -n -r "$rate" -c "$ch" -b "$bits" -e "$enc" -t raw "$work/long_$name.raw" \
        synth 4 sine 440 sine 1234 gain -1
    run write "$(win "$plugins/out_wavfile.dll")" "$(win "$work/long_$name.raw")" "$rate" "$ch" \
        "$bits" "$(win "/music/killed_$name.flac")" "$(win "$work/kill.ini")" --kill \
        >/dev/null 2>&1 || true
    check "out_wavfile killed mid-recording keeps its sound ($name)" python3 - \
        "$work/rec_kill/killed_$name.wav" "$work/long_$name.raw" $((rate * ch * bits / 8)) <<'PY'
import sys, wave
want = open(sys.argv[2], 'rb').read()
with wave.open(sys.argv[1]) as w:
    got = w.readframes(w.getnframes())
# All but at most the last second, and exactly the samples written.
sys.exit(0 if len(want) - int(sys.argv[3]) <= len(got) <= len(want) and want.startswith(got) else 1)
PY
done

# in_wave -> out_mixer -> Wine -> ALSA file capture. The device may pad with silence before
# and after; the samples must appear whole, in order (pcm_check.py holds). These runs keep
# out_mixer's plain rule (gapless=0: "not playing" once everything was heard); the gapless
# rule has its own checks below.
pcm=$(dirname "$0")/pcm_check.py
printf '[out_mixer]\r\ngapless=0\r\n' >"$work/plain_mixer.ini"
mixer_ini=$work/plain_mixer.ini
mixer() { # name wav capture [harness options...]: plays through out_mixer into the capture
    local name=$1 wav=$2 capture=$3
    shift 3
    rm -f "$capture"
    VELMOR_PCM_CAPTURE=$capture run play "$(win "$plugins/in_wave.dll")" "$(win "$wav")" \
        "$(win "$work/$name.mixer.got")" --output "$(win "$plugins/out_mixer.dll")" \
        --ini "$(win "$mixer_ini")" "$@" >"$work/$name.mixer.log" 2>&1 || true
    tr -d '\r' <"$work/$name.mixer.log" >"$work/$name.mixer.txt"
    check "out_mixer $name end-of-track" grep -q '^end 0' "$work/$name.mixer.txt"
}
for spec in "s16_stereo_44100 16 2" "u8_mono_8000 8 1"; do
    read -r name bits ch <<<"$spec"
    mixer "$name" "$work/$name.wav" "$work/$name.alsa"
    check "out_mixer capture holds the $name samples" \
        python3 "$pcm" holds "$work/$name.alsa" "$work/$name.want" "$bits" "$ch"
done

# Volume and pan, set through in_wave before play: the capture holds the samples scaled by
# out_mixer's rule (pcm_check.py gain). Pan is ignored outside stereo; -128 counts as -127.
for spec in "s16_stereo_44100 16 2 128 0" "s16_stereo_44100 16 2 255 64" \
    "s16_stereo_44100 16 2 200 -128" "u8_mono_8000 8 1 100 90" "s24_stereo_96000 24 2 180 -30" \
    "s16_6ch_48000 16 6 77 40"; do
    read -r name bits ch volume pan <<<"$spec"
    tag=${name}_v${volume}_p${pan}
    python3 "$pcm" gain "$work/$name.want" "$work/$tag.want" "$bits" "$ch" "$volume" "$pan"
    mixer "$tag" "$work/$name.wav" "$work/$tag.alsa" --volume "$volume" --pan "$pan"
    check "out_mixer volume $volume pan $pan on $name" \
        python3 "$pcm" holds "$work/$tag.alsa" "$work/$tag.want" "$bits" "$ch"
done

# Pause: once 1000 ms have played, in_wave pauses out_mixer for 600 ms. Meanwhile the position
# stands and nothing reaches the device; afterwards the whole file arrives, no frame lost or
# repeated. The --trace ticks compare the reported times with the bytes captured.
sox -D -n -r 44100 -b 16 -c 2 "$work/long.wav" synth 3 sine 200-2000 gain -1
sox -D "$work/long.wav" -t raw "$work/long.raw"
mixer pause "$work/long.wav" "$work/pause.alsa" --pause 1000:600 --trace
mapfile -t paused < <(grep '^paused ' "$work/pause.mixer.txt")
check "out_mixer paused twice reported" test "${#paused[@]}" -eq 2
check "out_mixer position and capture stand while paused" test "${paused[0]:-a}" = "${paused[1]:-b}"
check "out_mixer paused after 1000 ms" test "$(awk '{print $3}' <<<"${paused[0]:-x 0 0}")" -ge 1000
check "out_mixer pause loses and repeats nothing" \
    python3 "$pcm" holds "$work/pause.alsa" "$work/long.raw" 16 2
check "out_mixer output time follows the capture" \
    python3 "$pcm" times "$work/pause.mixer.txt" 44100 2 16 3000

# Flush: a seek makes in_wave flush out_mixer at 1000 ms. What was buffered is dropped, what
# follows is the file from 1000 ms on, and the position continues from there to the length.
mixer flush "$work/seek.wav" "$work/flush.alsa" --seek 1000
from=$(sed -nE 's/^seek 1000 from (-?[0-9]+)$/\1/p' "$work/flush.mixer.txt")
check "out_mixer flush seeks" test -n "$from"
check "out_mixer flush drops the buffer and continues at 1000 ms" \
    python3 "$pcm" seek "$work/flush.alsa" "$work/seek.raw" 16 2 44100 1000 "${from:-0}"
check "out_mixer position after the flush ends at the length" \
    grep -qE '^times output (19[89][0-9]|20[01][0-9]|2020) written 2000 ' "$work/flush.mixer.txt"
# Gapless (the default): the end of the track is posted once everything is queued at the
# device, before it is heard, and the output time then reported is not ahead of the sound;
# the end is still heard (the output's quit waits for it).
printf '[out_mixer]\r\n' >"$work/gapless_mixer.ini"
mixer_ini=$work/gapless_mixer.ini
mixer gapless "$work/long.wav" "$work/gapless.alsa" --trace
check "out_mixer gapless: the end comes before the sound has played out" python3 - \
    "$work/gapless.mixer.txt" <<'PY'
import re, sys
m = re.search(r'^times output (-?\d+) written (\d+) ', open(sys.argv[1]).read(), re.M)
print(f"     at the end: {m.groups() if m else None}")
sys.exit(0 if m and int(m.group(2)) == 3000 and 0 < int(m.group(1)) < 3000 else 1)
PY
check "out_mixer gapless: the whole file is heard" \
    python3 "$pcm" holds "$work/gapless.alsa" "$work/long.raw" 16 2
# Output times never pass the bytes that reached the device by more than the sound system's
# own lead (one 10 ms period and the 200 ms it may hold).
check "out_mixer gapless: the output time is never ahead of the sound" python3 - \
    "$work/gapless.mixer.txt" <<'PY'
import re, sys
bad = [(int(o), int(c)) for o, c in re.findall(r'^tick (-?\d+) \d+ (-?\d+)$', open(sys.argv[1]).read(), re.M)
       if int(c) >= 0 and int(o) > int(c) * 1000 // 176400 + 210]
print(f"     ticks ahead of the capture: {bad[:5]}")
sys.exit(1 if bad else 0)
PY

# A configured device that no longer exists falls back to the default device.
printf '[out_mixer]\ndevice=7\n' >"$work/gone_device.ini"
VELMOR_PCM_CAPTURE=$work/gone_device.alsa run play "$(win "$plugins/in_wave.dll")" \
    "$(win "$work/u8_mono_8000.wav")" "$(win "$work/gone_device.got")" \
    --output "$(win "$plugins/out_mixer.dll")" --ini "$(win "$work/gone_device.ini")" \
    >"$work/gone_device.log" 2>&1 || true
check "out_mixer falls back from a missing device" python3 - "$work/gone_device.alsa" "$work/u8_mono_8000.want" <<'PY'
import sys
try:
    got = open(sys.argv[1], 'rb').read()
except OSError:
    sys.exit(1)
sys.exit(0 if open(sys.argv[2], 'rb').read() in got else 1)
PY
exit $fail
