#!/usr/bin/env bash
# ReplayGain in the bundled MP3, FLAC and Vorbis plug-ins, heard at the rig's sound device
# through the real player: files tagged by metaflac, vorbiscomment and mid3v2, played with the
# playback settings of each case, against the reference decoders' output scaled by the factor
# the tags and settings give (FLAC exactly; MP3 and Vorbis within the one LSB their decodes may
# differ by). A file tagged -6.02 dB plays at half amplitude.
# usage: replaygain_test.sh DIST_DIR RIG_DIR WORK_DIR
set -euo pipefail
dist=${1:?}
rig=${2:?}
work=${3:?}
rigcmd=$(dirname "$0")/../../rig/rig
wavtool=$(realpath "$(dirname "$0")/wavtool.py")
rm -rf "$work"
mkdir -p "$work"
dist=$(realpath "$dist")
work=$(realpath "$work")
# shellcheck source=../testlib.sh
source "$(dirname "$0")/../testlib.sh"

prog=$work/Velmor
copy_program "$dist" "$prog"
player=$(win "$prog/Velmor.exe")
ctl=$(win "$prog/velmorctl.exe")
dialogs=$work/dialogs.txt
capture=$work/capture.raw

# One tone, loud enough (peak 0.8) that a gain of +6 dB would clip.
sox -D -n -r 44100 -b 16 -c 2 "$work/tone.wav" synth 2 sine 440 sine 1250 gain -2
encode() { # codec in.wav out
    case $1 in
    flac) flac -s -f -o "$3" "$2" ;;
    mp3) lame --quiet --noreplaygain -V2 "$2" "$3" ;;
    ogg) oggenc -Q -q 5 -o "$3" "$2" ;;
    esac
}
reference() { # file out.wav
    case $1 in
    *.flac) flac -s -f -d -o "$2" "$1" ;;
    *.mp3) mpg123 -q -w "$2" "$1" ;;
    *.ogg) oggdec -Q -o "$2" "$1" ;;
    esac
}
# Writes the ReplayGain tags given as NAME=VALUE (upper-case names) into the file.
tag() { # file NAME=VALUE...
    local file=$1 t
    shift
    case $file in
    *.flac) for t in "$@"; do metaflac "--set-tag=$t" "$file"; done ;;
    *.ogg) local args=(); for t in "$@"; do args+=(-t "$t"); done; vorbiscomment -a "${args[@]}" "$file" ;;
    *.mp3) for t in "$@"; do /usr/bin/mid3v2 --TXXX "${t%%=*}:${t#*=}" "$file" >/dev/null; done ;;
    esac
}
tolerance() { case $1 in flac) echo 0 ;; *) echo 1 ;; esac; }

status() {
    timeout 20 "$rigcmd" exec "$rig" "$ctl" "--class=$1" status --json 2>/dev/null | tr -d '\r' || true
}

# Plays one file into the sound device with these keys in the ini's main section and waits
# for the stop at its end; the capture file then holds what the device received.
n=0
play() { # file ini-keys
    n=$((n + 1))
    local class=velmor_rg_test_$$_$n s='' deadline
    rm -f "$capture" "$prog/Velmor.m3u8" "$prog/Velmor.m3u"
    printf '[VelmorReg]\r\nNeedReg=0\r\n[Velmor]\r\nvolume=255\r\npan=0\r\nuse_eq=0\r\n%s' "$2" >"$prog/Velmor.ini"
    env VELMOR_TEST_DIALOGS="$(win "$dialogs")" VELMOR_PCM_CAPTURE="$capture" \
        "$rigcmd" exec "$rig" "$player" "/CLASS=$class" "$(win "$1")" >"$work/play$n.log" 2>&1 &
    pid=$!
    deadline=$((SECONDS + 60))
    # Only the file system is watched until the device has something: each velmorctl call is a
    # Wine start of its own.
    while ((SECONDS < deadline)) && [[ ! -s $capture ]] && kill -0 "$pid" 2>/dev/null; do sleep 0.2; done
    while ((SECONDS < deadline)); do
        s=$(status "$class")
        [[ $s == *'"state":"stopped"'* ]] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.5
    done
    timeout 30 "$rigcmd" exec "$rig" "$player" "/CLASS=$class" /CLOSE >>"$work/play$n.log" 2>&1 || true
    deadline=$((SECONDS + 30))
    while kill -0 "$pid" 2>/dev/null && ((SECONDS < deadline)); do sleep 0.2; done
    if kill -0 "$pid" 2>/dev/null || [[ $s != *'"state":"stopped"'* ]]; then
        echo "     the file did not play to its end (last status '$s')"
        stop_player
        return 1
    fi
    wait "$pid" 2>/dev/null || true
    pid=
}

# The factor the case's tags and settings ask for, as the rules give it.
db() { python3 -c "import sys; print(10 ** (float(sys.argv[1]) / 20))" "$1"; }

on='replaygain=1\r\n'
# codec : tags : ini keys : factor : what
cases=(
    "flac:REPLAYGAIN_TRACK_GAIN=-6.02 dB,REPLAYGAIN_TRACK_PEAK=0.8:${on}replaygain_mode=0\r\n:$(db -6.02):track gain -6.02 dB plays at half amplitude"
    "mp3:REPLAYGAIN_TRACK_GAIN=-6.02 dB,REPLAYGAIN_TRACK_PEAK=0.8:${on}replaygain_mode=0\r\n:$(db -6.02):track gain -6.02 dB plays at half amplitude"
    "ogg:REPLAYGAIN_TRACK_GAIN=-6.02 dB,REPLAYGAIN_TRACK_PEAK=0.8:${on}replaygain_mode=0\r\n:$(db -6.02):track gain -6.02 dB plays at half amplitude"
    "flac:REPLAYGAIN_TRACK_GAIN=-6.02 dB,REPLAYGAIN_ALBUM_GAIN=-3 dB:${on}replaygain_mode=0\r\nreplaygain_source=1\r\n:$(db -3):album mode takes the album gain"
    "ogg:REPLAYGAIN_ALBUM_GAIN=-3 dB:${on}replaygain_mode=0\r\n:$(db -3):track mode falls back to the album gain"
    "mp3:REPLAYGAIN_ALBUM_GAIN=-3 dB:${on}replaygain_mode=0\r\nreplaygain_preferred_only=1\r\nreplaygain_non_rg_gain=-10000\r\n:$(db -10):preferred only: no track gain is the non-tagged gain"
    "flac::${on}replaygain_non_rg_gain=-4500\r\n:$(db -4.5):an untagged file gets the non-tagged gain"
    "flac:REPLAYGAIN_TRACK_GAIN=+6.02 dB,REPLAYGAIN_TRACK_PEAK=0.8:${on}:1.25:the default mode keeps the peak at full scale"
    "mp3:REPLAYGAIN_TRACK_GAIN=-6.02 dB:replaygain=0\r\n:1:ReplayGain off leaves the file as it is"
)
i=0
for c in "${cases[@]}"; do
    IFS=: read -r codec tags keys factor what <<<"$c"
    i=$((i + 1))
    file=$work/rg$i.$codec
    encode "$codec" "$work/tone.wav" "$file"
    reference "$file" "$work/rg$i.ref.wav"
    if [[ -n $tags ]]; then
        IFS=, read -r -a list <<<"$tags"
        tag "$file" "${list[@]}"
    fi
    # shellcheck disable=SC2059 # the keys carry their \r\n escapes for printf
    if play "$file" "$(printf "$keys")"; then
        check "$codec: $what" /usr/bin/python3 "$wavtool" capture-scaled "$capture" \
            "$work/rg$i.ref.wav" "$factor" "$(tolerance "$codec")"
    else
        check "$codec: $what (played)" false
    fi
done
check "no message box" test ! -s "$dialogs"
exit $fail
