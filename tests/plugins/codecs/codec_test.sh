#!/usr/bin/env bash
# Plays FLAC and Ogg Vorbis files made at test time by Debian's encoders through in_flac.dll and
# in_vorbis.dll (harness capture output) and compares the PCM with the reference decoders';
# checks seeking, extended reading, tags (read and written), gapless joins, non-ANSI names and
# a corpus of broken files.  usage: codec_test.sh plugin_harness.exe PLUGIN_DIR RIG_DIR WORK_DIR
set -euo pipefail
# shellcheck source=../testlib.sh
source "$(dirname "$0")/../testlib.sh"
harness_setup "$@"
# The system interpreter: it has python3-mutagen.
py=/usr/bin/python3
flacdll=$(win "$plugins/in_flac.dll")
vorbisdll=$(win "$plugins/in_vorbis.dll")
# The sample bytes of a WAVE file (the reference decoders write WAVE).
wavdata() { sox -D "$1" -t raw "$2"; }
# Compares 16-bit PCM: prints how many samples differ and fails beyond 1 LSB or on a length
# difference. For Vorbis: libvorbis decodes in float and both builds turn the floats into 16
# bits the same way (SSE2 cvtsd2si in ov_read; the i686 libraries are built with -mfpmath=sse),
# but the floats differ in their last bits (the MDCT tables come from each C library's own
# cos/sin, and the compilers order the float operations differently), so a sample near a
# rounding edge may land one LSB apart from oggdec's.
within1() {
    $py - "$1" "$2" <<'PY'
import array, sys
a, b = (array.array('h', open(p, 'rb').read()) for p in sys.argv[1:3])
if len(a) != len(b):
    print(f"     length {len(a)} != {len(b)}"); sys.exit(1)
d = [abs(x - y) for x, y in zip(a, b)]
print(f"     {sum(1 for x in d if x)} of {len(d)} samples differ, at most {max(d, default=0)} LSB")
sys.exit(0 if max(d, default=0) <= 1 else 1)
PY
}

# ---- FLAC: decode bit-exact against flac -d ----
# name : sox options
flac_cases=(
    "s8_mono_8000:-r 8000 -b 8 -c 1"
    "s16_mono_11025:-r 11025 -b 16 -c 1"
    "s16_stereo_22050:-r 22050 -b 16 -c 2"
    "s16_stereo_44100:-r 44100 -b 16 -c 2"
    "s24_mono_32000:-r 32000 -b 24 -c 1"
    "s24_stereo_48000:-r 48000 -b 24 -c 2"
    "s16_6ch_48000:-r 48000 -b 16 -c 6"
)
for c in "${flac_cases[@]}"; do
    IFS=: read -r name opts <<<"$c"
    # shellcheck disable=SC2086
    sox -D -n $opts "$work/$name.wav" synth 0.9 sine 440 sine 1234 gain -1
    flac -s -f -8 -o "$work/$name.flac" "$work/$name.wav"
    flac -s -f -d -o "$work/$name.ref.wav" "$work/$name.flac"
    wavdata "$work/$name.ref.wav" "$work/$name.want"
    run play "$flacdll" "$(win "$work/$name.flac")" "$(win "$work/$name.got")" >"$work/$name.log" 2>&1 || true
    check "flac decode $name bit-exact" same "$work/$name.got" "$work/$name.want"
    check "flac end-of-track $name" grep -q '^end 0' "$work/$name.log"
done
check "flac length 900 ms" grep -q '^length 900' "$work/s16_stereo_44100.log"
check "flac setInfo true rate and channels" grep -Eq '^setInfo [0-9]+ 44 2 1' "$work/s16_stereo_44100.log"

# Extended reading: integer and float, the same samples.
run read "$flacdll" "$(win "$work/s24_stereo_48000.flac")" "$(win "$work/xr.raw")" >"$work/xr.log" 2>&1 || true
check "flac extended read bit-exact" same "$work/xr.raw" "$work/s24_stereo_48000.want"
check "flac extended read length in bytes" grep -q "length $(stat -c %s "$work/s24_stereo_48000.want") " "$work/xr.log"
run read "$flacdll" "$(win "$work/s16_stereo_44100.flac")" "$(win "$work/xrf.raw")" float >"$work/xrf.log" 2>&1 || true
check "flac extended read float" $py - "$work/xrf.raw" "$work/s16_stereo_44100.want" <<'PY'
import array, sys
f = array.array('f', open(sys.argv[1], 'rb').read())
i = array.array('h', open(sys.argv[2], 'rb').read())
sys.exit(0 if len(f) == len(i) and all(round(x * 32768) == y for x, y in zip(f, i)) else 1)
PY
# Extended reading at another width: the samples shifted, kept left-justified as WAVE does.
# name : its bits : asked bits
for c in "s24_stereo_48000:24:16" "s16_stereo_44100:16:24" "s16_mono_11025:16:8"; do
    IFS=: read -r name from to <<<"$c"
    run read "$flacdll" "$(win "$work/$name.flac")" "$(win "$work/xw$to.raw")" "$to" >"$work/xw$to.log" 2>&1 || true
    check "flac extended read $name as $to bits" $py - "$work/xw$to.raw" "$work/$name.want" "$from" "$to" <<'PY'
import sys
got, want = (open(p, 'rb').read() for p in sys.argv[1:3])
a, b = int(sys.argv[3]) // 8, int(sys.argv[4]) // 8
out = bytearray()
for i in range(0, len(want), a):
    v = int.from_bytes(want[i:i + a], 'little', signed=True)
    v = v << 8 * (b - a) if b >= a else v >> 8 * (a - b)
    out += bytes([v + 128]) if b == 1 else v.to_bytes(b, 'little', signed=True)
sys.exit(0 if got == bytes(out) else 1)
PY
done

# Sample-accurate seeking: jump to 1000 ms, capture must start at frame 44100 exactly.
sox -D -n -r 44100 -b 16 -c 2 "$work/seek.wav" synth 2 sine 200-2000
flac -s -f -o "$work/seek.flac" "$work/seek.wav"
wavdata "$work/seek.wav" "$work/seek.raw"
tail -c +$((44100 * 4 + 1)) "$work/seek.raw" >"$work/seek.want"
run play "$flacdll" "$(win "$work/seek.flac")" "$(win "$work/seek.got")" --seek 1000 >"$work/seek.log" 2>&1 || true
check "flac seek lands on frame 44100" same "$work/seek.got" "$work/seek.want"

# ---- Ogg Vorbis: against oggdec ----
vorbis_cases=(
    "mono_8000:-r 8000 -b 16 -c 1"
    "stereo_22050:-r 22050 -b 16 -c 2"
    "stereo_44100:-r 44100 -b 16 -c 2"
    "mono_48000:-r 48000 -b 16 -c 1"
)
for c in "${vorbis_cases[@]}"; do
    IFS=: read -r name opts <<<"$c"
    # shellcheck disable=SC2086
    sox -D -n $opts "$work/v_$name.wav" synth 0.9 sine 440 sine 1234 gain -3
    oggenc -Q -q 4 -o "$work/v_$name.ogg" "$work/v_$name.wav"
    oggdec -Q -o "$work/v_$name.ref.wav" "$work/v_$name.ogg"
    wavdata "$work/v_$name.ref.wav" "$work/v_$name.want"
    run play "$vorbisdll" "$(win "$work/v_$name.ogg")" "$(win "$work/v_$name.got")" >"$work/v_$name.log" 2>&1 || true
    check "vorbis decode $name within 1 LSB of oggdec" within1 "$work/v_$name.got" "$work/v_$name.want"
    check "vorbis end-of-track $name" grep -q '^end 0' "$work/v_$name.log"
done
check "vorbis exact length 900 ms" grep -q '^length 900' "$work/v_stereo_44100.log"
check "vorbis setInfo average bit rate, rate, channels" grep -Eq '^setInfo [1-9][0-9]* 44 2 1' "$work/v_stereo_44100.log"
oggenc -Q -o "$work/vseek.ogg" "$work/seek.wav"
oggdec -Q -o "$work/vseek.ref.wav" "$work/vseek.ogg"
wavdata "$work/vseek.ref.wav" "$work/vseek.raw"
tail -c +$((44100 * 4 + 1)) "$work/vseek.raw" >"$work/vseek.want"
run play "$vorbisdll" "$(win "$work/vseek.ogg")" "$(win "$work/vseek.got")" --seek 1000 >"$work/vseek.log" 2>&1 || true
check "vorbis seek lands on frame 44100" within1 "$work/vseek.got" "$work/vseek.want"
run read "$vorbisdll" "$(win "$work/v_stereo_44100.ogg")" "$(win "$work/vxr.raw")" >"$work/vxr.log" 2>&1 || true
check "vorbis extended read" within1 "$work/vxr.raw" "$work/v_stereo_44100.want"
# Floats from the very first sample, within 1 LSB of oggdec once rounded as ov_read rounds.
run read "$vorbisdll" "$(win "$work/v_stereo_44100.ogg")" "$(win "$work/vxrf.raw")" float >"$work/vxrf.log" 2>&1 || true
check "vorbis extended read float" $py - "$work/vxrf.raw" "$work/v_stereo_44100.want" <<'PY'
import array, sys
f = array.array('f', open(sys.argv[1], 'rb').read())
i = array.array('h', open(sys.argv[2], 'rb').read())
g = [max(-32768, min(32767, round(x * 32768))) for x in f]
sys.exit(0 if len(g) == len(i) and all(abs(x - y) <= 1 for x, y in zip(g, i)) else 1)
PY

# Chained files (links of their own one after another): the links of the first link's format
# play from the start and are the track's length; a link of another format ends the track.
# The links decoded alone by oggdec are the reference.
sox -D -n -r 44100 -b 16 -c 1 "$work/link_m.wav" synth 0.6 sine 660 gain -3
sox -D -n -r 44100 -b 16 -c 2 "$work/link_b.wav" synth 0.7 sine 550 sine 880 gain -3
oggenc -Q -s 11 -o "$work/link_a.ogg" "$work/v_stereo_44100.wav"
oggenc -Q -s 12 -o "$work/link_m.ogg" "$work/link_m.wav"
oggenc -Q -s 13 -o "$work/link_b.ogg" "$work/link_b.wav"
for l in a m b; do
    oggdec -Q -o "$work/link_$l.ref.wav" "$work/link_$l.ogg"
    wavdata "$work/link_$l.ref.wav" "$work/link_$l.want"
done
# name : links : links that play : channels : length in ms
for c in "mono_stereo:m a:m:1:600" "stereo_stereo:a b:a b:2:1600" "stereo_mono:a m:a:2:900"; do
    IFS=: read -r name links playing ch ms <<<"$c"
    : >"$work/chain_$name.ogg"
    : >"$work/chain_$name.want"
    for l in $links; do cat "$work/link_$l.ogg" >>"$work/chain_$name.ogg"; done
    for l in $playing; do cat "$work/link_$l.want" >>"$work/chain_$name.want"; done
    run play "$vorbisdll" "$(win "$work/chain_$name.ogg")" "$(win "$work/chain_$name.got")" \
        >"$work/chain_$name.log" 2>&1 || true
    check "vorbis chain $name: the first format's links play" within1 "$work/chain_$name.got" "$work/chain_$name.want"
    check "vorbis chain $name: labelled with their format and length" \
        grep -qz "open 44100 $ch 16.*length $ms\b" <(tr -d '\r' <"$work/chain_$name.log")
    check "vorbis chain $name: ends cleanly" grep -q '^end 0' "$work/chain_$name.log"
done
run read "$vorbisdll" "$(win "$work/chain_stereo_mono.ogg")" "$(win "$work/chainf.raw")" float >"$work/chainf.log" 2>&1 || true
check "vorbis chain stereo_mono: float reading stops at the mono link" $py - "$work/chainf.raw" "$work/chain_stereo_mono.want" <<'PY'
import array, sys
f = array.array('f', open(sys.argv[1], 'rb').read())
i = array.array('h', open(sys.argv[2], 'rb').read())
g = [max(-32768, min(32767, round(x * 32768))) for x in f]
sys.exit(0 if len(g) == len(i) and all(abs(x - y) <= 1 for x, y in zip(g, i)) else 1)
PY

# ---- Tags: written by the encoders and by mutagen, read through the export ----
tags=(
    "title:TITLE:Мелодия дня" "artist:ARTIST:Исполнитель" "album:ALBUM:Альбом ☃"
    "albumartist:ALBUMARTIST:Разные" "year:DATE:2021" "genre:GENRE:Джаз"
    "comment:COMMENT:Примечание" "track:TRACKNUMBER:3/12" "disc:DISCNUMBER:1/2"
    "composer:COMPOSER:Композитор" "publisher:ORGANIZATION:Лейбл" "bpm:BPM:120"
    "replaygain_track_gain:REPLAYGAIN_TRACK_GAIN:-6.50 dB" "replaygain_track_peak:REPLAYGAIN_TRACK_PEAK:0.988"
    "replaygain_album_gain:REPLAYGAIN_ALBUM_GAIN:-7.10 dB" "replaygain_album_peak:REPLAYGAIN_ALBUM_PEAK:0.999"
)
flac_tag_args=()
ogg_tag_args=()
for t in "${tags[@]}"; do
    IFS=: read -r _ key value <<<"$t"
    flac_tag_args+=("--tag=$key=$value")
    ogg_tag_args+=(-c "$key=$value")
done
flac -s -f "${flac_tag_args[@]}" -o "$work/tags.flac" "$work/s16_mono_11025.wav"
oggenc -Q "${ogg_tag_args[@]}" -o "$work/tags.ogg" "$work/v_mono_8000.wav"
cp "$work/s16_mono_11025.flac" "$work/mutagen.flac"
cp "$work/v_mono_8000.ogg" "$work/mutagen.ogg"
$py - "$work/mutagen.flac" "$work/mutagen.ogg" "${tags[@]}" <<'PY'
import sys
from mutagen.flac import FLAC
from mutagen.oggvorbis import OggVorbis
for f in (FLAC(sys.argv[1]), OggVorbis(sys.argv[2])):
    for t in sys.argv[3:]:
        _, key, value = t.split(':', 2)
        f[key] = value
    f.save()
PY
for file in tags.flac mutagen.flac tags.ogg mutagen.ogg; do
    dll=$flacdll
    [[ $file == *.ogg ]] && dll=$vorbisdll
    for t in "${tags[@]}"; do
        IFS=: read -r field _ value <<<"$t"
        check "$file $field" test "$(run info "$dll" "$(win "$work/$file")" "$field" | tr -d '\r')" = "$value"
    done
    check "$file type" test "$(run info "$dll" "$(win "$work/$file")" type | tr -d '\r')" = 0
    check "$file formatinformation" test -n "$(run info "$dll" "$(win "$work/$file")" formatinformation | tr -d '\r')"
done
check "flac length field" test "$(run info "$flacdll" "$(win "$work/tags.flac")" length | tr -d '\r')" = 900

# Writing FLAC tags: a new file replaces the old; the audio stays bit-identical and other
# tools read the new tags.
cp "$work/tags.flac" "$work/write.flac"
# A file of the user's, hard-linked under the name an older writer used for its new file, and
# the tagged file made hidden: neither may suffer from the write.
printf 'the user%ss own file' "'" >"$work/precious"
ln -f "$work/precious" "$work/write.flac.velmor-tags.tmp"
attrib() { "$rigcmd" exec "$rig" cmd /c attrib "$@" </dev/null 2>/dev/null | tr -d '\r'; }
attrib +h "$(win "$work/write.flac")" >/dev/null
run tag "$flacdll" "$(win "$work/write.flac")" title "Новое название" artist "" year 1999 >/dev/null 2>&1 &&
    rc=0 || rc=$?
check "flac tag write reported success" test $rc -eq 0
check "flac tag write leaves a linked file alone" test "$(cat "$work/precious")" = "the user's own file"
check "flac tag write keeps the file hidden" grep -q '^ *A* *H' <(attrib "$(win "$work/write.flac")")
attrib -h "$(win "$work/write.flac")" >/dev/null
rm -f "$work/write.flac.velmor-tags.tmp"
check "flac written title (metaflac)" test "$(metaflac --show-tag=TITLE "$work/write.flac")" = "TITLE=Новое название"
check "flac emptied artist removed" test -z "$(metaflac --show-tag=ARTIST "$work/write.flac")"
check "flac other tags kept" test "$(metaflac --show-tag=COMPOSER "$work/write.flac")" = "COMPOSER=Композитор"
check "flac written year (mutagen)" test "$($py -c "import sys;from mutagen.flac import FLAC;print(FLAC(sys.argv[1])['DATE'][0])" "$work/write.flac")" = 1999
flac -s -f -d -o "$work/write.ref.wav" "$work/write.flac"
wavdata "$work/write.ref.wav" "$work/write.raw"
check "flac audio untouched by tag write" same "$work/write.raw" "$work/s16_mono_11025.want"
check "flac no temporary file left" test -z "$(ls "$work" | grep -F .tmp || true)"
# A failed write leaves the file as it was, byte for byte, and no temporary file: a read-only
# file (the user's "do not change"; the replace alone would not refuse it) and a file whose
# metadata is cut off.
cp "$work/tags.flac" "$work/readonly.flac"
chmod a-w "$work/readonly.flac"
run tag "$flacdll" "$(win "$work/readonly.flac")" title x >/dev/null 2>&1 && rc=0 || rc=$?
chmod u+w "$work/readonly.flac"
check "flac read-only file: write refused" test $rc -eq 2
check "flac read-only file: untouched" same "$work/readonly.flac" "$work/tags.flac"
head -c 100 "$work/tags.flac" >"$work/cut_meta.flac" # inside the comment block
cp "$work/cut_meta.flac" "$work/cut_meta.before"
run tag "$flacdll" "$(win "$work/cut_meta.flac")" title x >/dev/null 2>&1 && rc=0 || rc=$?
check "flac cut-off metadata: write refused" test $rc -eq 2
check "flac cut-off metadata: untouched" same "$work/cut_meta.flac" "$work/cut_meta.before"
check "flac failed writes: no temporary file left" test -z "$(ls "$work" | grep -F .tmp || true)"

# A FLAC file behind an ID3v2 tag (some taggers put one there): it plays bit-exact, its Vorbis
# comments are read, and a tag write keeps the ID3v2 tag as it was.
cp "$work/tags.flac" "$work/id3.flac"
$py - "$work/id3.flac" <<'PY'
import sys
from mutagen.id3 import ID3, TIT2
t = ID3()
t.add(TIT2(encoding=3, text='ID3-Titel'))
t.save(sys.argv[1], v2_version=3)
PY
check "flac ID3v2 prefix present" test "$(head -c 3 "$work/id3.flac")" = ID3
id3size=$(($(stat -c %s "$work/id3.flac") - $(stat -c %s "$work/tags.flac")))
run play "$flacdll" "$(win "$work/id3.flac")" "$(win "$work/id3.got")" >/dev/null 2>&1 || true
check "flac ID3v2 prefix: plays bit-exact" same "$work/id3.got" "$work/s16_mono_11025.want"
check "flac ID3v2 prefix: Vorbis comment title read" \
    test "$(run info "$flacdll" "$(win "$work/id3.flac")" title | tr -d '\r')" = "Мелодия дня"
head -c $id3size "$work/id3.flac" >"$work/id3.prefix"
run tag "$flacdll" "$(win "$work/id3.flac")" title "Другое" >/dev/null 2>&1 && rc=0 || rc=$?
check "flac ID3v2 prefix: tag write succeeds" test $rc -eq 0
check "flac ID3v2 prefix: new title read back" \
    test "$(run info "$flacdll" "$(win "$work/id3.flac")" title | tr -d '\r')" = "Другое"
check "flac ID3v2 prefix: kept byte for byte" cmp -s -n $id3size "$work/id3.flac" "$work/id3.prefix"
run play "$flacdll" "$(win "$work/id3.flac")" "$(win "$work/id3.got")" >/dev/null 2>&1 || true
check "flac ID3v2 prefix: audio untouched by the write" same "$work/id3.got" "$work/s16_mono_11025.want"

set +e
run tag "$vorbisdll" "$(win "$work/tags.ogg")" title x >/dev/null 2>&1
rc=$?
set -e
check "vorbis tag write refused (read-only)" test $rc -ne 0

# ---- Gapless: a tone split into two files plays back as the whole. The split is at a zero
# crossing of the tone (the cut adds no step for the codec to smear) and at no block boundary ----
sox -D -n -r 44100 -b 16 -c 2 "$work/tone.wav" synth 3 sine 441 gain -3
split=57350
sox -D "$work/tone.wav" "$work/part1.wav" trim 0 ${split}s
sox -D "$work/tone.wav" "$work/part2.wav" trim ${split}s
wavdata "$work/tone.wav" "$work/tone.raw"
for codec in flac vorbis; do
    for p in part1 part2; do
        if [[ $codec == flac ]]; then
            flac -s -f -o "$work/$p.flac" "$work/$p.wav"
            file=$work/$p.flac dll=$flacdll
        else
            oggenc -Q -q 6 -o "$work/$p.ogg" "$work/$p.wav"
            file=$work/$p.ogg dll=$vorbisdll
        fi
        run play "$dll" "$(win "$file")" "$(win "$work/$codec.$p.got")" >/dev/null 2>&1 || true
    done
    cat "$work/$codec.part1.got" "$work/$codec.part2.got" >"$work/$codec.joined"
done
check "flac gapless: joined parts equal the whole" same "$work/flac.joined" "$work/tone.raw"
check "vorbis gapless: exact length, no click at the join" $py - "$work/vorbis.joined" "$work/tone.raw" $split <<'PY'
import array, math, sys
a = array.array('h', open(sys.argv[1], 'rb').read())
b = array.array('h', open(sys.argv[2], 'rb').read())
join = int(sys.argv[3]) * 2
if len(a) != len(b):
    print(f"     length {len(a)} != {len(b)}"); sys.exit(1)
near = max(abs(x - y) for x, y in zip(a[join - 2048:join + 2048], b[join - 2048:join + 2048]))
# Half of what a gap, a lost or a doubled frame would add: the tone's largest frame-to-frame step.
bound = max(b) * math.sin(math.pi * 441 / 44100)
print(f"     largest error within 1024 frames of the join: {near}, bound {bound:.0f} (tone peak {max(b)})")
sys.exit(0 if near < bound else 1)
PY

# ---- Non-ANSI file names play through the wide path ----
cp "$work/s16_mono_11025.flac" "$work/曲 ☃ ёж.flac"
run play "$flacdll" "$(win "$work/曲 ☃ ёж.flac")" "$(win "$work/wide.got")" >/dev/null 2>&1 || true
check "flac non-ANSI name plays" same "$work/wide.got" "$work/s16_mono_11025.want"
cp "$work/v_mono_8000.ogg" "$work/曲 ☃ ёж.ogg"
run play "$vorbisdll" "$(win "$work/曲 ☃ ёж.ogg")" "$(win "$work/vwide.got")" >/dev/null 2>&1 || true
check "vorbis non-ANSI name plays" same "$work/vwide.got" "$work/v_mono_8000.got"

# ---- Broken files: 'cannot play' (exit 2) for what has no playable audio, no crash or hang
# for damage inside the audio ----
gf=$work/s16_stereo_44100.flac
go=$work/v_stereo_44100.ogg
mkdir -p "$work/bad"
: >"$work/bad/empty.flac"
: >"$work/bad/empty.ogg"
head -c 4000 /dev/urandom >"$work/bad/garbage.flac"
head -c 4000 /dev/urandom >"$work/bad/garbage.ogg"
head -c 30 "$gf" >"$work/bad/cut_streaminfo.flac"
head -c 60 "$go" >"$work/bad/cut_ident.ogg"
head -c 3000 "$go" >"$work/bad/cut_setup.ogg"
$py - "$gf" "$go" "$work/bad" <<'PY'
import os, struct, sys
flac, ogg, out = open(sys.argv[1], 'rb').read(), open(sys.argv[2], 'rb').read(), sys.argv[3]
def put(name, data): open(os.path.join(out, name), 'wb').write(data)
# STREAMINFO with zero channels-and-rate, and one with a block length running past the file.
d = bytearray(flac); d[18:21] = b'\0\0\0'; put('zero_rate.flac', d)
d = bytearray(flac); d[5:8] = b'\xff\xff\xff'; put('block_past_end.flac', d)
# Metadata only: every audio frame cut away.
i = 4
while True:
    last, n = flac[i] & 0x80, int.from_bytes(flac[i + 1:i + 4], 'big')
    i += 4 + n
    if last: break
put('no_audio.flac', flac[:i])
put('audio_garbage.flac', flac[:i] + os.urandom(20000))
put('fLaC_only.flac', b'fLaC')
put('ogg_not_vorbis.ogg', ogg[:28] + b'\x01notvorb' + ogg[37:])
PY
for f in "$work"/bad/*; do
    set +e
    dll=$flacdll
    [[ $f == *.ogg ]] && dll=$vorbisdll
    run play "$dll" "$(win "$f")" "$(win "$work/bad.got")" >"$work/bad.log" 2>&1
    rc=$?
    set -e
    check "cannot play $(basename "$f")" test $rc -eq 2
done
run play "$flacdll" "$(win "$work/missing.flac")" "$(win "$work/bad.got")" >/dev/null 2>&1 && rc=0 || rc=$?
check "cannot play a missing file" test $rc -eq 2
# Damage inside the audio (past the headers): plays to its end, without a crash or hang.
sox -D -n -r 44100 -b 16 -c 2 "$work/long.wav" synth 8 sine 300-3000 gain -3
flac -s -f -o "$work/long.flac" "$work/long.wav"
oggenc -Q -o "$work/long.ogg" "$work/long.wav"
$py - "$work/long.flac" "$work/long.ogg" "$work" <<'PY'
import os, sys
for src, name in ((sys.argv[1], 'hurt.flac'), (sys.argv[2], 'hurt.ogg')):
    d = bytearray(open(src, 'rb').read())
    for k in range(len(d) // 2, len(d), 997):
        d[k] ^= 0x5A
    open(os.path.join(sys.argv[3], name), 'wb').write(d)
    open(os.path.join(sys.argv[3], 'cut_' + name), 'wb').write(d[:len(d) * 2 // 3])
PY
for f in hurt.flac hurt.ogg cut_hurt.flac cut_hurt.ogg; do
    dll=$flacdll
    [[ $f == *.ogg ]] && dll=$vorbisdll
    run play "$dll" "$(win "$work/$f")" "$(win "$work/hurt.got")" >"$work/hurt.log" 2>&1 && rc=0 || rc=$?
    check "damaged $f plays to an end" test $rc -eq 0
done
exit $fail
