#!/usr/bin/env python3
"""Checks of PCM captured at the rig's sound device for wave_test.sh.

  pcm_check.py gain WANT OUT BITS CHANNELS VOLUME PAN
      writes WANT scaled as out_mixer scales what it plays (see ApplyGain in OutMixer.cpp):
      pan is clamped to -127..127 and volume to 0..255; in stereo the left channel gets
      volume * (127 - pan) / 127 when pan > 0 and the right one volume * (127 + pan) / 127
      when pan < 0 (integer division), other channel counts get volume alone; each sample is
      multiplied by its gain and divided by 255, rounding toward zero (8-bit samples around
      128). 255 and 0 leave the bytes as they are.
  pcm_check.py holds GOT WANT BITS CHANNELS
      0 when WANT appears in GOT whole and in order; only silent frames may stand before,
      after or between its frames (the device may pad), so a lost or repeated frame fails.
  pcm_check.py seek GOT RAW BITS CHANNELS RATE SEEK_MS FROM_MS
      a seek of the file RAW to SEEK_MS while FROM_MS had been played: GOT must be silence,
      the file from its start up to some point not earlier than FROM_MS - TOLERANCE_MS,
      silence, then the file from SEEK_MS to its end (nothing dropped later, nothing repeated).
  pcm_check.py times LOG RATE CHANNELS BITS LENGTH_MS
      the harness's --trace lines: output time never goes back and never passes the written
      time, and stays within TOLERANCE_MS of the captured bytes; at the end both times equal
      the length.
"""
import re
import sys

# How far the position may lead or lag the capture file: the rig's device writes the file in
# periods, about 100 ms behind the position it reports.
TOLERANCE_MS = 250


def silence_byte(bits):
    return 0x80 if bits == 8 else 0


def is_silent(frame, bits):
    return frame.count(silence_byte(bits)) == len(frame)


def trunc_div(a, b):
    q = abs(a) // b
    return q if a >= 0 else -q


def gain(data, bits, channels, volume, pan):
    volume = max(0, min(volume, 255))
    pan = max(-127, min(pan, 127))
    if volume >= 255 and pan == 0:
        return bytes(data)
    left = volume * (127 - pan if pan > 0 else 127) // 127
    right = volume * (127 + pan if pan < 0 else 127) // 127
    step = bits // 8
    out = bytearray(data)
    for n in range(len(data) // step):
        g = (right if n % 2 else left) if channels == 2 else volume
        i = n * step
        if bits == 8:
            out[i] = trunc_div((data[i] - 128) * g, 255) + 128
        else:
            s = int.from_bytes(data[i:i + step], 'little', signed=True)
            out[i:i + step] = trunc_div(s * g, 255).to_bytes(step, 'little', signed=True)
    return bytes(out)


def holds(got, want, bits, channels):
    """Index in got just past want when want is there in order with only silent frames
    inserted, else None."""
    frame = bits // 8 * channels
    if not want:
        return 0
    probe = want[:min(len(want), 4096)]
    start = got.find(probe)
    while start >= 0 and (start % frame or not is_silent(got[:start], bits)):
        start = got.find(probe, start + 1)
    if start < 0:
        return None
    j, k = start, 0
    while k < len(want):
        if j + frame > len(got):
            return None
        if got[j:j + frame] == want[k:k + frame]:
            k += frame
        elif not is_silent(got[j:j + frame], bits):
            return None
        j += frame
    return j


def check_seek(got, raw, bits, channels, rate, seek_ms, from_ms):
    frame = bits // 8 * channels
    tail = raw[seek_ms * rate // 1000 * frame:]
    head_end = got.find(tail[:8192])
    if head_end < 0:
        print('the file after the seek point is missing')
        return False
    end = holds(got[head_end:], tail, bits, channels)
    if end is None or not is_silent(got[head_end + end:], bits):
        print('the part after the seek is not the file to its end')
        return False
    head = got[:head_end]
    start = head.find(raw[:4096])
    if start < 0 or not is_silent(head[:start], bits):
        print('the capture does not begin with the file')
        return False
    n = 0
    while start + n < len(head) and n < len(raw) and head[start + n] == raw[n]:
        n += 1
    n -= n % frame
    if not is_silent(head[start + n:], bits):
        print('something other than the file or silence before the seek point')
        return False
    played_ms = n // frame * 1000 // rate
    print(f'played {played_ms} ms before the seek (position was {from_ms})')
    return played_ms >= from_ms - TOLERANCE_MS


def check_times(log, rate, channels, bits, length_ms):
    bytes_per_ms = rate * channels * bits // 8 / 1000
    last = -1
    ok = True
    ticks = 0
    for line in log.splitlines():
        m = re.match(r'tick (-?\d+) (-?\d+) (-?\d+)$', line.strip())
        if not m:
            continue
        ticks += 1
        output, written, captured = map(int, m.groups())
        captured_ms = captured / bytes_per_ms
        if output < last or output > written or abs(output - captured_ms) > TOLERANCE_MS:
            print(f'inconsistent: {line.strip()} after output {last}')
            ok = False
        last = output
    m = re.search(r'^times output (-?\d+) written (-?\d+) captured', log, re.M)
    if not m or ticks < 3:
        print('no times reported')
        return False
    output, written = map(int, m.groups())
    if abs(output - length_ms) > 20 or abs(written - length_ms) > 20:
        print(f'at the end output {output} written {written}, length {length_ms}')
        ok = False
    return ok


def main(argv):
    what = argv[1]
    if what == 'gain':
        want, out, bits, channels, volume, pan = argv[2:8]
        data = open(want, 'rb').read()
        open(out, 'wb').write(gain(data, int(bits), int(channels), int(volume), int(pan)))
        return 0
    if what == 'holds':
        got, want = (open(p, 'rb').read() for p in argv[2:4])
        return 0 if holds(got, want, int(argv[4]), int(argv[5])) is not None else 1
    if what == 'seek':
        got, raw = (open(p, 'rb').read() for p in argv[2:4])
        return 0 if check_seek(got, raw, *map(int, argv[4:9])) else 1
    if what == 'times':
        log = open(argv[2], encoding='utf-8', errors='replace').read().replace('\r', '')
        return 0 if check_times(log, *map(int, argv[3:7])) else 1
    return 2


if __name__ == '__main__':
    sys.exit(main(sys.argv))
