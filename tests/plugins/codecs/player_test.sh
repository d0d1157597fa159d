#!/usr/bin/env bash
# Plays MP3, FLAC and Ogg Vorbis files made at test time through the real player (a copy of the
# program folder, its bundled input plug-ins, out_wavfile.dll as the output) and compares the
# data chunk of the WAV it writes with the reference decoders: FLAC bit-exact against flac -d,
# MP3 against mpg123 and Vorbis against oggdec within one LSB.
# usage: player_test.sh DIST_DIR RIG_DIR WORK_DIR FILE...  (FILEs: what the program folder must
# hold besides Velmor.exe, found in it or in its Plugins)
set -euo pipefail
dist=${1:?}
rig=${2:?}
work=${3:?}
shift 3
rigcmd=$(dirname "$0")/../../rig/rig
rm -rf "$work"
mkdir -p "$work"
dist=$(realpath "$dist")
work=$(realpath "$work")
fail=0
py=/usr/bin/python3
win() { echo "Z:${1//\//\\}"; }
check() { # name, command...
    local name=$1
    shift
    if "$@"; then echo "ok   $name"; else echo "FAIL $name"; fail=1; fi
}

# A fresh program folder: the built one may hold an ini and playlists from someone's run.
prog=$work/Velmor
mkdir -p "$prog"
cp -r "$dist/Velmor.exe" "$dist/velmorctl.exe" "$dist/Plugins" "$dist/System" "$dist/Skins" "$prog/"
rec=$work/rec
for f in Velmor.exe "$@"; do
    [[ -f $prog/$f || -f $prog/Plugins/$f ]] || { echo "FAIL the program folder has no $f"; exit 1; }
done
player=$(win "$prog/Velmor.exe")
ctl=$(win "$prog/velmorctl.exe")

# The player started in the background; killed on any way out so no test leaves it running.
pid=
stop_player() {
    [[ -n $pid ]] || return 0
    kill "$pid" 2>/dev/null || true
    local deadline=$((SECONDS + 5))
    while kill -0 "$pid" 2>/dev/null && ((SECONDS < deadline)); do sleep 0.2; done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    pid=
}
trap stop_player EXIT

status() { # class -> velmorctl's JSON status, empty when no player answers
    timeout 20 "$rigcmd" exec "$rig" "$ctl" "--class=$1" status --json 2>/dev/null | tr -d '\r' || true
}

# Plays one file in a player of its own and leaves the WAV it wrote in $rec; fails when the
# player does not play it, does not stop at the end or does not close.
play_file() { # file class log
    local file=$1 class=$2 log=$3 played='' s=''
    rm -rf "$rec" "$prog/Velmor.m3u8" "$prog/Velmor.m3u"
    mkdir -p "$rec"
    printf '[VelmorReg]\r\nNeedReg=0\r\n[Velmor]\r\nvolume=255\r\npan=0\r\nuse_eq=0\r\noutname=out_wavfile.dll\r\n[out_wavfile]\r\nfolder=%s\r\n' \
        "$(win "$rec")" >"$prog/Velmor.ini"
    "$rigcmd" exec "$rig" "$player" "/CLASS=$class" "$(win "$file")" >"$log" 2>&1 &
    pid=$!
    # The file writer runs faster than real time, so playing may be over before a first look:
    # the written file is the sign of play. Until it appears only the file system is watched;
    # each velmorctl call starts a Wine process, which tests running beside this one feel.
    local deadline=$((SECONDS + 60))
    while ((SECONDS < deadline)) && [[ -z $(ls -A "$rec") ]] && kill -0 "$pid" 2>/dev/null; do
        sleep 0.2
    done
    [[ -n $(ls -A "$rec") ]] && played=1
    while [[ -n $played ]] && ((SECONDS < deadline)); do
        s=$(status "$class")
        echo "$s" >>"$log"
        [[ $s == *'"state":"stopped"'* ]] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 1
    done
    if [[ -z $played || $s != *'"state":"stopped"'* ]]; then
        echo "     not played to its end (file written: ${played:-no}; last status '$s')"
        stop_player
        return 1
    fi
    timeout 30 "$rigcmd" exec "$rig" "$player" "/CLASS=$class" /CLOSE >>"$log" 2>&1 || true
    deadline=$((SECONDS + 30))
    while kill -0 "$pid" 2>/dev/null && ((SECONDS < deadline)); do sleep 0.2; done
    if kill -0 "$pid" 2>/dev/null; then
        echo "     the player did not close"
        stop_player
        return 1
    fi
    wait "$pid" 2>/dev/null || true
    pid=
}

# Compares the data chunks of two WAVE files of the same format: prints how many samples differ
# and fails on a format or length difference or beyond TOLERANCE LSB.
compare() { # got.wav want.wav tolerance
    $py - "$@" <<'PY'
import struct, sys
def read(path):
    d = open(path, 'rb').read()
    if d[:4] != b'RIFF' or d[8:12] != b'WAVE':
        sys.exit(f"     {path}: not a WAVE file")
    i, fmt, data = 12, None, None
    while i + 8 <= len(d):
        cid, size = d[i:i + 4], struct.unpack_from('<I', d, i + 4)[0]
        body = d[i + 8:i + 8 + size]
        if cid == b'fmt ':
            fmt = struct.unpack_from('<HHIIHH', body)
        elif cid == b'data':
            data = body
        i += 8 + size + (size & 1)
    if fmt is None or data is None:
        sys.exit(f"     {path}: no fmt or data chunk")
    # Channels, rate and bits (the format tag may be plain or extensible).
    return (fmt[1], fmt[2], fmt[5]), data
(gf, got), (wf, want) = read(sys.argv[1]), read(sys.argv[2])
tolerance = int(sys.argv[3])
if gf != wf:
    sys.exit(f"     format {gf} != {wf} (channels, rate, bits)")
width = gf[2] // 8
def samples(b):
    return [int.from_bytes(b[k:k + width], 'little', signed=width > 1) for k in range(0, len(b) - width + 1, width)]
a, b = samples(got), samples(want)
if len(a) != len(b):
    sys.exit(f"     {len(a)} samples, want {len(b)}")
d = [abs(x - y) for x, y in zip(a, b)]
worst = max(d, default=0)
print(f"     {sum(1 for x in d if x)} of {len(d)} samples differ, at most {worst} LSB")
sys.exit(0 if worst <= tolerance else 1)
PY
}

# codec : name : sox options.  Short files, mono and stereo at two rates for each codec.
cases=(
    "flac:mono_22050:-r 22050 -b 16 -c 1"
    "flac:stereo_44100:-r 44100 -b 16 -c 2"
    "flac:stereo_48000_24bit:-r 48000 -b 24 -c 2"
    "mp3:mono_22050:-r 22050 -b 16 -c 1"
    "mp3:stereo_44100:-r 44100 -b 16 -c 2"
    "ogg:mono_22050:-r 22050 -b 16 -c 1"
    "ogg:stereo_44100:-r 44100 -b 16 -c 2"
)
n=0
for c in "${cases[@]}"; do
    IFS=: read -r codec name opts <<<"$c"
    base=${codec}_$name
    src=$work/$base.wav
    file=$work/$base.$codec
    ref=$work/$base.ref.wav
    # shellcheck disable=SC2086
    sox -D -n $opts "$src" synth 1.2 sine 440 sine 1234 gain -3
    case $codec in
    flac)
        # flac warns about the fact chunk sox writes beside 24-bit samples.
        flac -s -f -o "$file" "$src" 2>>"$work/encoders.log"
        flac -s -f -d -o "$ref" "$file"
        tolerance=0
        ;;
    mp3)
        lame --quiet -V4 "$src" "$file"
        mpg123 -q -w "$ref" "$file"
        tolerance=1
        ;;
    ogg)
        oggenc -Q -q 4 -o "$file" "$src"
        oggdec -Q -o "$ref" "$file"
        tolerance=1
        ;;
    esac
    n=$((n + 1))
    if ! play_file "$file" "velmor_player_test_$$_$n" "$work/$base.log"; then
        check "$codec $name played by the player" false
        continue
    fi
    # out_wavfile names the file after the playing entry.
    got=$rec/$base.wav
    check "$codec $name written as $base.wav" test -s "$got"
    [[ -s $got ]] && cp "$got" "$work/$base.got.wav"
    what="bit-exact against flac -d"
    [[ $codec == mp3 ]] && what="within 1 LSB of mpg123"
    [[ $codec == ogg ]] && what="within 1 LSB of oggdec"
    check "$codec $name data chunk $what" compare "$work/$base.got.wav" "$ref" "$tolerance"
done
exit $fail
