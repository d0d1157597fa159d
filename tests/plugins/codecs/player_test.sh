#!/usr/bin/env bash
# Plays MP3, FLAC and Ogg Vorbis files made at test time through the real player (a copy of the
# program folder, its bundled input plug-ins, out_wavfile.dll or out_mixer.dll as the output)
# and compares what it delivers with the reference decoders: FLAC bit-exact against flac -d,
# MP3 against mpg123 and Vorbis against oggdec within one LSB. Also: a tone split across two
# files plays back as the whole (gapless, at the WAV writer and at the sound device), broken
# files take the host's failure path, and a file with a non-ANSI name plays.
# usage: player_test.sh [--gapless-runs=N] DIST_DIR RIG_DIR WORK_DIR FILE...  (FILEs: what the
# program folder must hold besides Velmor.exe, found in it or in its Plugins). --gapless-runs
# runs only the gapless part, N times per codec at the sound device, and asks for no gap at all.
set -euo pipefail
gapless_runs=0
if [[ ${1:-} == --gapless-runs=* ]]; then
    gapless_runs=${1#--gapless-runs=}
    shift
fi
wavtool=$(realpath "$(dirname "$0")/wavtool.py")
# shellcheck source=../testlib.sh
source "$(dirname "$0")/../testlib.sh"
player_setup "$@"
shift 3
compare() { /usr/bin/python3 "$wavtool" compare "$@"; }

rec=$work/rec
for f in Velmor.exe "$@"; do
    [[ -f $prog/$f || -f $prog/Plugins/$f ]] || { echo "FAIL the program folder has no $f"; exit 1; }
done
# Every message box the player would show goes to this file instead (none is expected).
dialogs=$work/dialogs.txt

status() { # class -> velmorctl's JSON status, empty when no player answers
    timeout 20 "$rigcmd" exec "$rig" "$ctl" "--class=$1" status --json 2>/dev/null | tr -d '\r' || true
}

# The ini of the next start: the output module, EQ off, full volume, centred.
write_ini() { # output
    rm -rf "$rec" "$prog/Velmor.m3u8" "$prog/Velmor.m3u"
    mkdir -p "$rec"
    printf '[VelmorReg]\r\nNeedReg=0\r\n[Velmor]\r\nvolume=255\r\npan=0\r\nuse_eq=0\r\noutname=%s\r\n[out_wavfile]\r\nfolder=%s\r\n' \
        "$1" "$(win "$rec")" >"$prog/Velmor.ini"
}

# Starts a player of its own with the files as its playlist and waits until it has stopped at
# the last entry, then closes it. SIGN is a file or folder that playing fills (empty: none is
# expected); until it fills only the file system is watched, as each velmorctl call starts a
# Wine process, which tests running beside this one feel (and the output may run faster than
# real time, so playing may be over before a first look). Fails when playback does not reach
# the last entry and stop, or the player does not close. Extra environment for the player
# comes from the array player_env (NAME=VALUE items).
play_list() { # class log sign file...
    local class=$1 log=$2 sign=$3 s='' f
    shift 3
    local count=$#
    local args=()
    for f in "$@"; do args+=("$(win "$f")"); done
    env VELMOR_TEST_DIALOGS="$(win "$dialogs")" "${player_env[@]}" \
        "$rigcmd" exec "$rig" "$player" "/CLASS=$class" "${args[@]}" >"$log" 2>&1 &
    pid=$!
    local deadline=$((SECONDS + 60))
    while [[ -n $sign ]] && ((SECONDS < deadline)) && [[ ! -s $sign || -d $sign && -z $(ls -A "$sign") ]] &&
        kill -0 "$pid" 2>/dev/null; do
        sleep 0.2
    done
    while ((SECONDS < deadline)); do
        s=$(status "$class")
        echo "$s" >>"$log"
        [[ $s == *'"state":"stopped"'* && $s == *"\"playlist_position\":$((count - 1)),\"playlist_count\":$count}"* ]] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 1
    done
    if [[ $s != *'"state":"stopped"'* || $s != *"\"playlist_position\":$((count - 1)),"* ]]; then
        echo "     not played to the end of the list (last status '$s')"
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
player_env=()
# Checks that no message box came up since the last check.
no_dialogs() {
    local shown=0
    [[ -s $dialogs ]] && shown=1 && sed 's/^/     /' "$dialogs"
    rm -f "$dialogs"
    return $shown
}
n=0
next_class() { n=$((n + 1)); class=velmor_player_test_$$_$n; }

# Reference decodes: the WAVE file each reference decoder writes.
reference() { # file out.wav
    case $1 in
    *.flac) flac -s -f -d -o "$2" "$1" ;;
    *.mp3) mpg123 -q -w "$2" "$1" ;;
    *.ogg) oggdec -Q -o "$2" "$1" ;;
    esac
}
encode() { # codec encoder-options in.wav out
    local codec=$1 opts=$2
    # shellcheck disable=SC2086
    case $codec in
    # flac warns about the fact chunk sox writes beside 24-bit samples.
    flac) flac -s -f $opts -o "$4" "$3" 2>>"$work/encoders.log" ;;
    mp3) lame --quiet $opts "$3" "$4" ;;
    ogg) oggenc -Q $opts -o "$4" "$3" ;;
    esac
}
# FLAC is lossless and bit-exact. mpg123 here is the x86-64 build with AVX synthesis, the
# plug-in's the i686 SSE one, so they may round a sample one LSB apart. libvorbis decodes in
# float and both builds turn the floats into 16 bits the same way (SSE2 cvtsd2si in ov_read);
# the floats before it differ in their last bits (the MDCT tables come from each C library's
# own cos/sin, and the compilers order the float operations differently), so a sample near a
# rounding edge may land one LSB apart.
tolerance() { case $1 in flac) echo 0 ;; *) echo 1 ;; esac; }
what() {
    case $1 in
    flac) echo "bit-exact against flac -d" ;;
    mp3) echo "within 1 LSB of mpg123" ;;
    ogg) echo "within 1 LSB of oggdec" ;;
    esac
}

# ---- Decoding: each file played to its end into the WAV writer ----
((gapless_runs == 0)) || cases=()
# codec : name : sox options : encoder options.  Short files; 8 to 48 kHz, mono and stereo,
# 8/16/24-bit FLAC, CBR and VBR MP3.
cases=(
    "flac:mono_8000:-r 8000 -b 16 -c 1:"
    "flac:mono_11025_8bit:-r 11025 -b 8 -c 1:"
    "flac:mono_22050:-r 22050 -b 16 -c 1:"
    "flac:stereo_44100:-r 44100 -b 16 -c 2:-8"
    "flac:stereo_48000:-r 48000 -b 16 -c 2:"
    "flac:stereo_48000_24bit:-r 48000 -b 24 -c 2:"
    "mp3:mono_8000_cbr:-r 8000 -b 16 -c 1:--cbr -b 16"
    "mp3:mono_22050:-r 22050 -b 16 -c 1:-V4"
    "mp3:stereo_44100:-r 44100 -b 16 -c 2:-V4"
    "mp3:stereo_44100_cbr:-r 44100 -b 16 -c 2:--cbr -b 128"
    "mp3:stereo_48000:-r 48000 -b 16 -c 2:-V5"
    "ogg:mono_8000:-r 8000 -b 16 -c 1:-q 4"
    "ogg:mono_22050:-r 22050 -b 16 -c 1:-q 4"
    "ogg:stereo_44100:-r 44100 -b 16 -c 2:-q 4"
    "ogg:stereo_48000:-r 48000 -b 16 -c 2:-q 2"
)
for c in "${cases[@]+"${cases[@]}"}"; do
    IFS=: read -r codec name sopts eopts <<<"$c"
    base=${codec}_$name
    src=$work/$base.wav
    file=$work/$base.$codec
    ref=$work/$base.ref.wav
    # shellcheck disable=SC2086
    sox -D -n $sopts "$src" synth 1.2 sine 440 sine 1234 gain -3
    encode "$codec" "$eopts" "$src" "$file"
    reference "$file" "$ref"
    write_ini out_wavfile.dll
    next_class
    if ! play_list "$class" "$work/$base.log" "$rec" "$file"; then
        check "$codec $name played by the player" false
        continue
    fi
    # out_wavfile names the file after the playing entry.
    got=$rec/$base.wav
    check "$codec $name written as $base.wav" test -s "$got"
    [[ -s $got ]] && cp "$got" "$work/$base.got.wav"
    check "$codec $name data chunk $(what "$codec")" compare "$work/$base.got.wav" "$ref" "$(tolerance "$codec")"
done
check "no message box while playing" no_dialogs

# ---- Gapless: one tone split into two files; one player start plays both in turn. The split
# is at a zero crossing of the tone (so the cut itself adds no step for the codecs to smear)
# and at no codec block boundary ----
sox -D -n -r 44100 -b 16 -c 2 "$work/tone.wav" synth 3 sine 441 gain -3
split=57350
sox -D "$work/tone.wav" "$work/tone_1.wav" trim 0 ${split}s
sox -D "$work/tone.wav" "$work/tone_2.wav" trim ${split}s
# codec : encoder options (LAME writes its gapless header with the encoder delay and padding)
gapless=("flac:" "mp3:-V2" "ogg:-q 6")
for g in "${gapless[@]}"; do
    IFS=: read -r codec eopts <<<"$g"
    parts=()
    for p in 1 2; do
        encode "$codec" "$eopts" "$work/tone_$p.wav" "$work/gl_${codec}_$p.$codec"
        reference "$work/gl_${codec}_$p.$codec" "$work/gl_${codec}_$p.ref.wav"
        parts+=("$work/gl_${codec}_$p.$codec")
    done
    if [[ $codec == flac ]]; then
        # Lossless: what is played must be the whole file's decode, bit for bit.
        encode flac "" "$work/tone.wav" "$work/gl_flac_whole.flac"
        reference "$work/gl_flac_whole.flac" "$work/gl_flac.want.wav"
    else
        /usr/bin/python3 "$wavtool" join "$work/gl_$codec.want.wav" "$work/gl_${codec}_1.ref.wav" "$work/gl_${codec}_2.ref.wav"
    fi
    # The WAV writer: one file per track, joined here.
    write_ini out_wavfile.dll
    next_class
    if play_list "$class" "$work/gl_$codec.log" "$rec" "${parts[@]}" &&
        [[ -s $rec/gl_${codec}_1.wav && -s $rec/gl_${codec}_2.wav ]]; then
        cp "$rec/gl_${codec}_1.wav" "$work/gl_${codec}_1.got.wav"
        cp "$rec/gl_${codec}_2.wav" "$work/gl_${codec}_2.got.wav"
        /usr/bin/python3 "$wavtool" join "$work/gl_$codec.got.wav" "$work/gl_${codec}_1.got.wav" "$work/gl_${codec}_2.got.wav"
        check "$codec gapless: both parts in turn, $(what "$codec") (the parts' decodes joined)" \
            compare "$work/gl_$codec.got.wav" "$work/gl_$codec.want.wav" "$(tolerance "$codec")"
        check "$codec gapless: no gap or click at the join" \
            /usr/bin/python3 "$wavtool" join-error "$work/gl_$codec.got.wav" "$work/tone.wav" $split
    else
        check "$codec gapless: both parts played into the WAV writer" false
        continue
    fi
    # The sound device (the rig's ALSA file device behind out_mixer): out_mixer keeps the
    # device open from one part to the next (its gapless setting, on by default), so the
    # second part follows the first with no silence between them. A device opened anew would
    # start a plain capture file again, so the capture is a pipe that appends.
    capture=$work/gl_$codec.capture.raw
    runs=$((gapless_runs > 0 ? gapless_runs : 1))
    clean=0
    for ((run = 1; run <= runs; ++run)); do
        write_ini out_mixer.dll
        next_class
        rm -f "$capture"
        # Each device open starts its own writer: the lock keeps a later one from writing
        # before an earlier one has written everything, and lets the check wait for the last.
        player_env=("VELMOR_PCM_CAPTURE=|flock '$capture.lock' cat >>'$capture'")
        if play_list "$class" "$work/gl_$codec.mixer.log" "$capture" "${parts[@]}"; then
            flock "$capture.lock" true
            if /usr/bin/python3 "$wavtool" capture --no-gap "$capture" "$work/gl_${codec}_1.got.wav" \
                "$work/gl_${codec}_2.got.wav"; then
                clean=$((clean + 1))
            else
                cp "$capture" "$work/gl_${codec}.failed_run$run.raw"
            fi
        else
            echo "     run $run: both parts were not played into the sound device"
        fi
        player_env=()
    done
    check "$codec gapless: the sound device got both parts whole, in order, with no gap ($clean runs of $runs)" \
        test "$clean" = "$runs"
done
check "no message box while playing gapless" no_dialogs
((gapless_runs == 0)) || exit $fail

# ---- A non-ANSI file name: Cyrillic (which the rig's code page 1251 holds) with characters it
# does not, so only the wide path reaches the file ----
wide="$work/Песня ☃ 曲.mp3"
cp "$work/mp3_stereo_44100.mp3" "$wide"
write_ini out_wavfile.dll
next_class
if play_list "$class" "$work/wide.log" "$rec" "$wide"; then
    check "non-ANSI .mp3 name written as its own name" test -s "$rec/Песня ☃ 曲.wav"
    [[ -s "$rec/Песня ☃ 曲.wav" ]] &&
        check "non-ANSI .mp3 name $(what mp3)" compare "$rec/Песня ☃ 曲.wav" "$work/mp3_stereo_44100.ref.wav" 1
else
    check "non-ANSI .mp3 name played by the player" false
fi

# ---- Broken files: a failed start, which the host answers by trying the next entry. The
# host shows no message for it: the player stays alive, answers and moves on ----
mkdir -p "$work/bad"
good=$work/mp3_stereo_44100.mp3
head -c 4000 /dev/urandom >"$work/bad/garbage_header.mp3"
{ printf 'ID3\3\0\0\x7f\x7f\x7f\x7f'; cat "$good"; } >"$work/bad/huge_id3_size.mp3"
head -c 30 "$work/flac_stereo_44100.flac" >"$work/bad/cut_streaminfo.flac"
head -c 60 "$work/ogg_stereo_44100.ogg" >"$work/bad/cut_ident.ogg"
bad=("$work"/bad/*)
write_ini out_wavfile.dll
next_class
if play_list "$class" "$work/bad.log" "$rec" "${bad[@]}" "$good"; then
    check "broken files: the next entry after them plays" compare "$rec/mp3_stereo_44100.wav" "$work/mp3_stereo_44100.ref.wav" 1
    check "broken files: nothing written for them" test "$(ls "$rec")" = mp3_stereo_44100.wav
else
    check "broken files: the player moves past them to a good entry" false
fi
check "broken files: no message box, no crash" no_dialogs
# Only broken files: each start fails, the run ends stopped, the player still answers.
write_ini out_wavfile.dll
next_class
check "only broken files: the run ends stopped at the last entry" play_list "$class" "$work/bad_only.log" "" "${bad[@]}"
check "only broken files: nothing written" test -z "$(ls "$rec")"
check "only broken files: no message box" no_dialogs
exit $fail
