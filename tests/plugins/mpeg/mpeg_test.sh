#!/usr/bin/env bash
# Plays lame-made MP3 files through in_mpeg.dll into the harness's capture output and compares
# the PCM with mpg123's own decoding of the same file; checks VBR seeking, gapless joins, tags
# written by lame and by mutagen's mid3v2, extended reading, tag writing (nothing else in the
# file lost) and a corpus of broken files.
# usage: mpeg_test.sh plugin_harness.exe PLUGIN_DIR RIG_DIR WORK_DIR
set -euo pipefail
# shellcheck source=../testlib.sh
source "$(dirname "$0")/../testlib.sh"
harness_setup "$@"
dll=$plugins/in_mpeg.dll
play() { run play "$(win "$dll")" "$(win "$1")" "$(win "$2")" "${@:3}"; }
info() { run info "$(win "$dll")" "$(win "$1")" "$2" | tr -d '\r'; }
# The reference is mpg123 on the build machine. Its x86-64/AVX synthesis filter rounds some
# samples differently from the i686 SSE one in the plug-in, so samples may differ by one LSB;
# the sample count must match exactly (same gapless trimming).
close_pcm() { # got want
    python3 - "$1" "$2" <<'PY'
import array, sys
a = array.array('h', open(sys.argv[1], 'rb').read())
b = array.array('h', open(sys.argv[2], 'rb').read())
if len(a) != len(b):
    print(f"     {len(a)} samples, want {len(b)}"); sys.exit(1)
worst = max((abs(x - y) for x, y in zip(a, b)), default=0)
print(f"     max difference {worst} LSB over {len(a)} samples")
sys.exit(0 if worst <= 1 else 1)
PY
}
ref() { mpg123 -q -s "$1" >"$2" 2>/dev/null; }

# name : sox options : lame options (the input-length check is left out at 8 and 16 kHz CBR,
# where lame's files decode longer than their input in mpg123 as well)
cases=(
    "mono_8k_cbr:-r 8000 -c 1:--cbr -b 16"
    "stereo_11k_vbr:-r 11025 -c 2:-V4"
    "mono_16k_cbr:-r 16000 -c 1:--cbr -b 32"
    "stereo_22k_vbr:-r 22050 -c 2:-V2"
    "stereo_32k_cbr:-r 32000 -c 2:--cbr -b 96"
    "stereo_44k_cbr:-r 44100 -c 2:--cbr -b 128"
    "mono_44k_vbr:-r 44100 -c 1:-V0"
    "stereo_48k_vbr:-r 48000 -c 2:-V5"
)
for c in "${cases[@]}"; do
    IFS=: read -r name sopts lopts <<<"$c"
    # shellcheck disable=SC2086
    sox -D -n $sopts -b 16 "$work/$name.wav" synth 1.3 sine 440 sine 1234 gain -3
    # shellcheck disable=SC2086
    lame --quiet $lopts "$work/$name.wav" "$work/$name.mp3"
    ref "$work/$name.mp3" "$work/$name.want"
    play "$work/$name.mp3" "$work/$name.got" >"$work/$name.log" 2>&1 || true
    check "decode $name" close_pcm "$work/$name.got" "$work/$name.want"
    check "end-of-track $name" grep -q '^end 0' "$work/$name.log"
    # lame's gapless header: the decode is exactly as long as the input.
    [[ $name == mono_8k_cbr || $name == mono_16k_cbr ]] && continue
    check "length $name" test "$(stat -c %s "$work/$name.got")" = \
        "$(sox "$work/$name.wav" -t raw - | wc -c)"
done
check "setInfo reports rate and channels" grep -q '^setInfo [0-9]* 8 1 1' "$work/mono_8k_cbr.log"
check "setInfo CBR bit rate" grep -q '^setInfo 128 44 2 1' "$work/stereo_44k_cbr.log"
check "length in ms" grep -q '^length 1300' "$work/stereo_44k_cbr.log"

# VBR seeking: 40 s of a sweep at -V2; the harness seeks to 30 s. The captured PCM after the
# flush must start within one frame (1152 samples) of sample 30 x 44100 of the reference.
sox -D -n -r 44100 -c 2 -b 16 "$work/long.wav" synth 40 sine 100-5000 sine 300 gain -3
lame --quiet -V2 "$work/long.wav" "$work/long.mp3"
ref "$work/long.mp3" "$work/long.want"
play "$work/long.mp3" "$work/long.got" --seek 30000 >"$work/long.log" 2>&1 || true
check "VBR seek lands within one frame of 30 s" python3 - "$work/long.got" "$work/long.want" <<'PY'
import array, sys
got = array.array('h', open(sys.argv[1], 'rb').read())
want = array.array('h', open(sys.argv[2], 'rb').read())
target = 30 * 44100
probe = got[:4096]
best = None
for shift in range(-1152, 1153):
    at = (target + shift) * 2
    seg = want[at:at + len(probe)]
    if len(seg) == len(probe) and max(abs(a - b) for a, b in zip(seg, probe)) <= 1:
        best = shift
        break
print(f"     landed at offset {best} samples")
sys.exit(0 if best is not None else 1)
PY

# Gapless: one tone split at a sample that is no frame boundary, each half made by lame; the
# two decodes joined must be the whole tone, with no gap and no click at the join.
sox -D -n -r 44100 -c 2 -b 16 "$work/tone.wav" synth 2 sine 441 gain -6
sox "$work/tone.wav" "$work/part1.wav" trim 0 50001s
sox "$work/tone.wav" "$work/part2.wav" trim 50001s
lame --quiet -V2 "$work/part1.wav" "$work/part1.mp3"
lame --quiet -V2 "$work/part2.wav" "$work/part2.mp3"
play "$work/part1.mp3" "$work/part1.got" >/dev/null 2>&1 || true
play "$work/part2.mp3" "$work/part2.got" >/dev/null 2>&1 || true
sox "$work/tone.wav" -t raw "$work/tone.raw"
check "gapless join has no gap or click" python3 - "$work/part1.got" "$work/part2.got" "$work/tone.raw" <<'PY'
import array, sys
a = array.array('h', open(sys.argv[1], 'rb').read())
b = array.array('h', open(sys.argv[2], 'rb').read())
t = array.array('h', open(sys.argv[3], 'rb').read())
joined = a + b
if len(joined) != len(t) or len(a) != 50001 * 2:
    print(f"     joined {len(joined)}, want {len(t)}; first part {len(a)}"); sys.exit(1)
j = len(a)
# Each half is coded with a hard edge, so the coding error near the join is larger than in the
# body; but a gap or a shift of even one sample at 441 Hz and this level errs by ~1000.
err = lambda lo, hi: max(abs(joined[i] - t[i]) for i in range(lo, hi))
around, body = err(j - 400, j + 400), err(20000, 60000)
print(f"     error at the join {around}, elsewhere {body}")
sys.exit(0 if around < 500 else 1)
PY

# Tags: lame's own ID3 writer and mutagen's mid3v2, with non-ASCII text.
base=$work/stereo_44k_cbr.wav
lame --quiet --cbr -b 128 --id3v2-only --id3v2-utf16 --tt "Песня" --ta "Исполнитель" \
    --tl "Альбом" --ty 2021 --tn 7/12 --tg Jazz --tc "Заметка" "$base" "$work/lame_tags.mp3"
check "lame tag title" test "$(info "$work/lame_tags.mp3" title)" = "Песня"
check "lame tag artist" test "$(info "$work/lame_tags.mp3" artist)" = "Исполнитель"
check "lame tag album" test "$(info "$work/lame_tags.mp3" album)" = "Альбом"
check "lame tag year" test "$(info "$work/lame_tags.mp3" year)" = "2021"
check "lame tag track" test "$(info "$work/lame_tags.mp3" track)" = "7/12"
check "lame tag genre" test "$(info "$work/lame_tags.mp3" genre)" = "Jazz"
check "lame tag comment" test "$(info "$work/lame_tags.mp3" comment)" = "Заметка"
lame --quiet --cbr -b 128 --id3v1-only --tt "Old Title" --ta "Old Artist" --tn 3 --tg Rock \
    "$base" "$work/v1.mp3"
check "ID3v1 title" test "$(info "$work/v1.mp3" title)" = "Old Title"
check "ID3v1 track" test "$(info "$work/v1.mp3" track)" = "3"
check "ID3v1 genre" test "$(info "$work/v1.mp3" genre)" = "Rock"
cp "$work/stereo_44k_cbr.mp3" "$work/mutagen.mp3"
mid3v2 -t "Заголовок" -a "Артист" -A "Диск" --TPE2 "Сборник" --TCOM "Композитор" \
    --TPUB "Издатель" --TBPM 120 --TPOS 1/2 -y 1999 -g "Джаз ☃" -c "Примечание ☃" -T 5/9 \
    --TXXX "replaygain_track_gain:-7.25 dB" --TXXX "replaygain_track_peak:0.912345" \
    --TXXX "replaygain_album_gain:-8.10 dB" --TXXX "replaygain_album_peak:0.988" \
    "$work/mutagen.mp3"
for pair in "title=Заголовок" "artist=Артист" "album=Диск" "albumartist=Сборник" \
    "composer=Композитор" "publisher=Издатель" "bpm=120" "disc=1/2" "year=1999" \
    "genre=Джаз ☃" "comment=Примечание ☃" "track=5/9" \
    "replaygain_track_gain=-7.25 dB" "replaygain_track_peak=0.912345" \
    "replaygain_album_gain=-8.10 dB" "replaygain_album_peak=0.988"; do
    check "mid3v2 ${pair%%=*}" test "$(info "$work/mutagen.mp3" "${pair%%=*}")" = "${pair#*=}"
done
play "$work/mutagen.mp3" "$work/mutagen.got" >/dev/null 2>&1 || true
check "tags do not disturb the audio" close_pcm "$work/mutagen.got" "$work/stereo_44k_cbr.want"
check "length field" test "$(info "$work/stereo_44k_cbr.mp3" length)" = "1300"
check "type field" test "$(info "$work/stereo_44k_cbr.mp3" type)" = "0"
check "formatinformation" grep -q "MPEG 1, уровень III" <(info "$work/stereo_44k_cbr.mp3" formatinformation)
# A Unicode file name through the wide path.
cp "$work/lame_tags.mp3" "$work/Юникод ☃.mp3"
check "wide path" test "$(info "$work/Юникод ☃.mp3" title)" = "Песня"
ref "$work/lame_tags.mp3" "$work/lame_tags.want"
play "$work/Юникод ☃.mp3" "$work/wide.got" >/dev/null 2>&1 || true
check "wide path plays" close_pcm "$work/wide.got" "$work/lame_tags.want"

# Extended reading (integer and float) delivers what playback delivers.
run read "$(win "$dll")" "$(win "$work/stereo_44k_cbr.mp3")" "$(win "$work/xr.raw")" >"$work/xr.log" 2>&1 || true
check "extended read equals playback" cmp -s "$work/xr.raw" "$work/stereo_44k_cbr.got"
check "extended read format and length in bytes" \
    grep -q "^format 44100 2 16 length $(stat -c %s "$work/stereo_44k_cbr.got") " "$work/xr.log"
run read "$(win "$dll")" "$(win "$work/stereo_44k_cbr.mp3")" "$(win "$work/xrf.raw")" float >"$work/xrf.log" 2>&1 || true
check "extended read float format" grep -q "^format 44100 2 32 " "$work/xrf.log"
# mpg123's float and 16-bit synthesis round separately: one LSB apart at most.
check "extended read float equals playback within 1 LSB" python3 - "$work/xrf.raw" "$work/stereo_44k_cbr.got" <<'PY'
import array, sys
f = array.array('f', open(sys.argv[1], 'rb').read())
i = array.array('h', open(sys.argv[2], 'rb').read())
if len(f) != len(i):
    print(f"     {len(f)} samples, want {len(i)}"); sys.exit(1)
worst = max(abs(max(-32768, min(32767, round(x * 32768))) - y) for x, y in zip(f, i))
print(f"     max difference {worst} LSB")
sys.exit(0 if worst <= 1 else 1)
PY

# Writing tags keeps what the player does not know: pictures, lyrics, private frames, other
# TXXX and described comments stay byte for byte, the version stays, the audio (and anything
# else after the tag) is untouched, ID3v1 changes only in the changed slots.
id3tool() { /usr/bin/python3 - "$@" <<'PY'
import os, sys
from mutagen.id3 import ID3, TIT2, TPE1, TALB, APIC, USLT, TXXX, PRIV, COMM
cmd, path = sys.argv[1], sys.argv[2]

def tag_size(d):
    if d[:3] != b'ID3':
        return 0
    s = d[6] << 21 | d[7] << 14 | d[8] << 7 | d[9]
    return 10 + s + (10 if d[3] == 4 and d[5] & 0x10 else 0)

def frames(d):
    """(id, flags, body) of every frame of the leading tag, in order (no unsynchronisation)."""
    assert d[5] & 0xC0 == 0, 'test tags carry no unsync or extended header'
    end, at, out = tag_size(d), 10, []
    while at + 10 <= end and d[at] != 0:
        fid = d[at:at + 4].decode()
        n = int.from_bytes(d[at + 4:at + 8], 'big')
        if d[3] == 4:
            n = d[at + 4] << 21 | d[at + 5] << 14 | d[at + 6] << 7 | d[at + 7]
        out.append((fid, d[at + 8:at + 10], d[at + 10:at + 10 + n]))
        at += 10 + n
    return out

def desc(fid, body):
    """The description that, with the id, says which field a frame holds."""
    enc, rest = body[0], body[1:]
    if fid == 'COMM':
        rest = rest[3:]
    wide = enc in (1, 2)
    term = b'\0\0' if wide else b'\0'
    i = 0
    while i < len(rest) and rest[i:i + len(term)] != term:
        i += 2 if wide else 1
    raw = rest[:i]
    return raw.decode({0: 'latin1', 1: 'utf-16', 2: 'utf-16-be', 3: 'utf8'}[enc]) if raw else ''

def audio(d, v1):
    return d[tag_size(d):len(d) - (128 if v1 else 0)]

if cmd == 'make':  # make PATH VERSION V1
    version, v1 = int(sys.argv[3]), sys.argv[4] == '1'
    t = ID3()
    t.add(TIT2(encoding=1, text='Старое название'))
    t.add(TPE1(encoding=1, text='Артист'))
    t.add(TALB(encoding=1, text='Альбом'))
    picture = bytes(range(256)) * 160 + os.urandom(30000)  # 0xFF bytes and sizes past 127
    t.add(APIC(encoding=3, mime='image/png', type=3, desc='Обложка', data=picture))
    t.add(USLT(encoding=1, lang='rus', desc='', text='Первая строка\nВторая строка ☃'))
    t.add(TXXX(encoding=1, desc='MyKey', text='своё значение'))
    t.add(TXXX(encoding=0, desc='REPLAYGAIN_TRACK_GAIN', text='-6.00 dB'))
    t.add(PRIV(owner='velmor.test', data=b'\x00\xff\x00\xfe private'))
    t.add(COMM(encoding=1, lang='rus', desc='', text='Отзыв'))
    t.add(COMM(encoding=0, lang='eng', desc='iTunNORM', text=' 0000 1111'))
    t.save(path, v2_version=version, v1=2 if v1 else 0)
elif cmd == 'check':  # check BEFORE AFTER VERSION V1 TITLE CHANGED_KEYS...
    before, after = open(path, 'rb').read(), open(sys.argv[3], 'rb').read()
    version, v1, title, changed = int(sys.argv[4]), sys.argv[5] == '1', sys.argv[6], sys.argv[7:]
    def kind(f):  # the changed field a raw frame belongs to, or None
        key = f[0] + (':' + desc(f[0], f[2]) if f[0] in ('TXXX', 'COMM') else '')
        return key if key in changed else None
    problems = []
    if after[3] != version:
        problems.append(f'version 2.{after[3]}, want 2.{version}')
    kept_b = [f for f in frames(before) if not kind(f)]
    kept_a = [f for f in frames(after) if not kind(f)]
    if kept_a != kept_b:
        problems.append(f'untouched frames differ: {[f[0] for f in kept_b]} -> {[f[0] for f in kept_a]}')
    tb, ta = ID3(path), ID3(sys.argv[3])
    for key in tb.keys():
        if key not in ('TIT2', 'TPE1') and not key.startswith('TXXX:REPLAYGAIN') and key != 'COMM::rus':
            if repr(tb[key]) != repr(ta.get(key)):
                problems.append(f'{key} changed')
    if ta.get('TIT2') is None or str(ta['TIT2']) != title or len(ta.getall('TIT2')) != 1:
        problems.append(f'title {ta.get("TIT2")!r}')
    if 'TPE1' in ta:
        problems.append('artist not removed')
    if audio(before, v1) != audio(after, v1):
        problems.append('audio bytes differ')
    if v1:
        b1, a1 = bytearray(before[-128:]), bytearray(after[-128:])
        want = title.encode('latin1', errors='replace')[:30].ljust(30, b'\0')
        if a1[3:33] != want or a1[33:63] != bytes(30):
            problems.append(f'ID3v1 title/artist slots {bytes(a1[3:63])!r}')
        if a1[:3] + a1[63:] != b1[:3] + b1[63:]:
            problems.append('ID3v1 changed outside the changed slots')
    print('     ' + ('; '.join(problems) if problems else f'{len(kept_a)} frames kept byte for byte'))
    sys.exit(1 if problems else 0)
elif cmd == 'get':  # get PATH KEY
    print(ID3(path)[sys.argv[3]])
elif cmd == 'damage':  # damage PATH: a bad frame id in the middle of the tag
    d = bytearray(open(path, 'rb').read())
    i = d.index(b'USLT')
    d[i:i + 4] = b'us\x01t'
    open(path, 'wb').write(d)
PY
}
for v in "4:0" "3:1"; do
    IFS=: read -r version v1 <<<"$v"
    f=$work/keep_v2$version.mp3
    cp "$work/stereo_44k_cbr.mp3" "$f"
    id3tool make "$f" "$version" "$v1"
    cp "$f" "$f.before"
    extra=()
    changed=(TIT2 TPE1)
    if [[ $version == 4 ]]; then
        extra=(replaygain_track_gain "-3.00 dB" comment "Новый отзыв")
        changed+=("TXXX:REPLAYGAIN_TRACK_GAIN" "COMM:")
    fi
    # A file of the user's, hard-linked under the name an older writer used for its new file.
    printf 'the user%ss own file' "'" >"$work/precious"
    ln -f "$work/precious" "$f.velmor-new"
    check "v2.$version tag write succeeds" run tag "$(win "$dll")" "$(win "$f")" \
        title "Новое название" artist "" "${extra[@]}"
    check "v2.$version tag write leaves a linked file alone" \
        test "$(cat "$work/precious")" = "the user's own file"
    rm -f "$f.velmor-new"
    check "v2.$version other frames, version, audio and ID3v1 kept" \
        id3tool check "$f.before" "$f" "$version" "$v1" "Новое название" "${changed[@]}"
    check "v2.$version new title read back" test "$(info "$f" title)" = "Новое название"
    check "v2.$version album still read" test "$(info "$f" album)" = "Альбом"
    play "$f" "$work/keep.got" >/dev/null 2>&1 || true
    check "v2.$version plays the same after the write" cmp -s "$work/keep.got" "$work/stereo_44k_cbr.got"
done
check "replaced gain keeps its description" \
    test "$(id3tool get "$work/keep_v24.mp3" TXXX:REPLAYGAIN_TRACK_GAIN)" = "-3.00 dB"
check "replaced comment keeps its language" test "$(id3tool get "$work/keep_v24.mp3" COMM::rus)" = "Новый отзыв"
check "described comment kept" test "$(id3tool get "$work/keep_v24.mp3" COMM:iTunNORM:eng)" = " 0000 1111"
check "no temporary file left" test -z "$(find "$work" -name '*.tmp' -o -name '*.velmor-new')"
# A tag whose frame list is damaged is refused: rewriting it would drop what cannot be read.
cp "$work/keep_v24.mp3.before" "$work/damaged_tag.mp3"
id3tool damage "$work/damaged_tag.mp3"
cp "$work/damaged_tag.mp3" "$work/damaged_tag.before"
run tag "$(win "$dll")" "$(win "$work/damaged_tag.mp3")" title x >/dev/null 2>&1 && rc=0 || rc=$?
check "damaged tag: write refused" test $rc -eq 2
check "damaged tag: file untouched" cmp -s "$work/damaged_tag.mp3" "$work/damaged_tag.before"
# A file that cannot be replaced (read-only) stays as it was, and no temporary file stays.
cp "$work/keep_v23.mp3.before" "$work/readonly.mp3"
chmod a-w "$work/readonly.mp3"
run tag "$(win "$dll")" "$(win "$work/readonly.mp3")" title x >/dev/null 2>&1 && rc=0 || rc=$?
chmod u+w "$work/readonly.mp3"
check "read-only file: write refused" test $rc -eq 2
check "read-only file: untouched" cmp -s "$work/readonly.mp3" "$work/keep_v23.mp3.before"
check "read-only file: no temporary file left" test -z "$(find "$work" -name '*.velmor-new')"
# A file with no tag gets a v2.4 tag holding just the new field; the audio stays.
cp "$work/stereo_44k_cbr.mp3" "$work/untagged.mp3"
check "untagged file: write succeeds" run tag "$(win "$dll")" "$(win "$work/untagged.mp3")" title "Первый"
check "untagged file: title" test "$(info "$work/untagged.mp3" title)" = "Первый"
check "untagged file: audio after the new tag unchanged" /usr/bin/python3 - "$work/untagged.mp3" "$work/stereo_44k_cbr.mp3" <<'PY'
import sys
d, o = open(sys.argv[1], 'rb').read(), open(sys.argv[2], 'rb').read()
n = 10 + (d[6] << 21 | d[7] << 14 | d[8] << 7 | d[9]) if d[:3] == b'ID3' and d[3] == 4 else -1
sys.exit(0 if n > 0 and d[n:] == o else 1)
PY

# Broken files: a clear failure (play returns 2), never a hang or a crash.
good=$work/stereo_44k_cbr.mp3
head -c 4000 /dev/urandom >"$work/bad_garbage.mp3"
: >"$work/bad_empty.mp3"
head -c 3 "$good" >"$work/bad_tiny.mp3"
{ printf 'ID3\3\0\0\x7f\x7f\x7f\x7f'; cat "$good"; } >"$work/bad_huge_id3.mp3"
head -c 300 "$good" >"$work/bad_cut_frame.mp3"
{ printf 'RIFF'; head -c 9000 /dev/zero; } >"$work/bad_zeros.mp3"
cp "$work/stereo_44k_cbr.wav" "$work/bad_wave_named_mp3.mp3"
for f in "$work"/bad_*.mp3 "$work/missing.mp3"; do
    set +e
    timeout 60 "$rigcmd" exec "$rig" "$(win "$harness")" play "$(win "$dll")" "$(win "$f")" \
        "$(win "$work/bad.got")" >"$work/bad.log" 2>&1
    rc=$?
    set -e
    check "cannot play $(basename "$f")" test $rc -eq 2
done
# A file cut inside its last frame plays what is there and ends.
head -c 12000 "$good" >"$work/cut_tail.mp3"
play "$work/cut_tail.mp3" "$work/cut.got" >"$work/cut.log" 2>&1 || true
check "cut file ends normally" grep -q '^end 0' "$work/cut.log"
exit $fail
