#!/usr/bin/env bash
# Pause, seek, stop and the end of a track with the codec plug-ins in the real player, playing
# through out_mixer.dll into the rig's capture device and driven by velmorctl:
# - paused, the position holds and no sample reaches the device;
# - a seek lands where it was asked and playing goes on from there;
# - stop ends playing at once;
# - a track is not ended before the device has had all of it: the capture of a whole short
#   FLAC file equals its reference decode.
# usage: transport_test.sh DIST_DIR RIG_DIR WORK_DIR
set -euo pipefail
# shellcheck source=../testlib.sh
source "$(dirname "$0")/../testlib.sh"
player_setup "$@"
capture=$work/capture.raw

class=
ctl() { timeout 20 "$rigcmd" exec "$rig" "$ctl" "--class=$class" "$@" 2>/dev/null | tr -d '\r'; }
field() { # json key -> value (numbers and state names)
    python3 -c '
import json, sys
try:
    v = json.loads(sys.argv[1]).get(sys.argv[2])
except ValueError:  # no player answering yet
    v = None
print("" if v is None else v)' "$1" "$2"
}
status() { ctl status --json || true; }
state() { field "$(status)" state; }
position() { field "$(status)" position_ms; }
size() { stat -c %s "$capture" 2>/dev/null || echo 0; }
wait_for() { # seconds, command... : true once the command succeeds
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        ((SECONDS < deadline)) || return 1
        sleep 0.2
    done
}
is_state() { [[ $(state) == "$1" ]]; }
past() { local p; p=$(position); [[ -n $p && $p -ge $1 ]]; }

start_player() { # file
    rm -f "$capture" "$prog/Velmor.m3u8" "$prog/Velmor.m3u"
    printf '[VelmorReg]\r\nNeedReg=0\r\n[Velmor]\r\nvolume=255\r\npan=0\r\nuse_eq=0\r\noutname=out_mixer.dll\r\n' \
        >"$prog/Velmor.ini"
    class=velmor_transport_test_$$_$RANDOM
    VELMOR_PCM_CAPTURE=$capture "$rigcmd" exec "$rig" "$player" "/CLASS=$class" "$(win "$1")" \
        >>"$work/player.log" 2>&1 &
    pid=$!
}
close_player() {
    timeout 30 "$rigcmd" exec "$rig" "$player" "/CLASS=$class" /CLOSE >>"$work/player.log" 2>&1 || true
    wait_for 30 eval '! kill -0 $pid 2>/dev/null' || stop_player
    wait "$pid" 2>/dev/null || true
    pid=
}

paused_holds() { # the position and the capture hold still while paused
    local p1 s1 p2 s2
    sleep 0.5 # what the device had been given before the pause has gone through
    p1=$(position)
    s1=$(size)
    sleep 1.5
    p2=$(position)
    s2=$(size)
    echo "     paused at $p1 ms / $s1 bytes, 1.5 s later $p2 ms / $s2 bytes"
    [[ -n $p1 && $p1 == "$p2" && $s1 == "$s2" ]]
}

# A long file, so that the capture device, which takes samples faster than real time, cannot
# play it out while the test looks.
for codec in flac mp3 ogg; do
    src=$work/long.wav
    file=$work/long.$codec
    sox -D -n -r 44100 -b 16 -c 2 "$src" synth 40 sine 440 sine 1234 gain -3
    case $codec in
    flac) flac -s -f -o "$file" "$src" ;;
    mp3) lame --quiet -V4 "$src" "$file" ;;
    ogg) oggenc -Q -q 4 -o "$file" "$src" ;;
    esac
    start_player "$file"
    if ! wait_for 30 past 300; then
        check "$codec plays (status $(status))" false
        stop_player
        continue
    fi
    ctl pause >/dev/null || true
    check "$codec pause is reported" wait_for 5 is_state paused
    check "$codec paused: position and device hold still" paused_holds
    ctl pause >/dev/null || true
    check "$codec unpause plays on" wait_for 10 is_state playing
    before=$(size)
    check "$codec unpaused: the device gets samples again" wait_for 10 eval '(( $(size) > before ))'
    ctl seek 30000 >/dev/null || true
    p=$(position)
    echo "     position right after the seek to 30000 ms: $p"
    # The device is quicker than real time, so a little later the position may be well past.
    check "$codec seek lands at 30 s" test -n "$p" -a "${p:-0}" -ge 29900 -a "${p:-0}" -le 40000
    ctl stop >/dev/null || true
    check "$codec stop is at once" wait_for 2 is_state stopped
    close_player
done

whole_track() { # capture reference: the capture is the reference, then at most 700 ms of silence
    python3 - "$@" <<'PY'
import sys
got, want = open(sys.argv[1], 'rb').read(), open(sys.argv[2], 'rb').read()
tail = got[len(want):]
print(f"     captured {len(got)} bytes for {len(want)}; the rest is {len(tail)} bytes")
# The device pads its last period with silence, and out_mixer keeps it open for the next
# track until the end has been heard and a little more.
sys.exit(0 if got[:len(want)] == want and not any(tail) and len(tail) <= 44100 * 4 * 7 // 10 else 1)
PY
}

# The end of a track: every sample of the file reaches the device before playing ends.
src=$work/short.wav
file=$work/short.flac
sox -D -n -r 44100 -b 16 -c 2 "$src" synth 3 sine 440 sine 1234 gain -3
flac -s -f -o "$file" "$src"
flac -s -f -d --force-raw-format --endian=little --sign=signed -o "$work/short.raw" "$file"
start_player "$file"
if wait_for 60 eval '[[ -s $capture ]] && is_state stopped'; then
    close_player
    check "the whole track reached the device before the end" whole_track "$capture" "$work/short.raw"
else
    check "the short track plays to its end (status $(status))" false
    stop_player
fi
exit $fail
