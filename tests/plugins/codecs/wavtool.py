#!/usr/bin/python3
"""PCM checks for player_test.sh on WAVE files (plain or extensible format tag) and raw captures.

  wavtool.py compare GOT.wav WANT.wav TOLERANCE   same format and length, samples within TOLERANCE
  wavtool.py join OUT.wav IN.wav...               the data chunks one after another (same format)
  wavtool.py join-error JOINED.wav WHOLE.wav FRAME  the largest error against the whole tone
      (a 441 Hz sine) within 1024 frames of the join at FRAME, against a bound of half what a
      gap, a lost or a doubled frame would add
  wavtool.py capture CAPTURE.raw PART.wav...      the device received each part's samples whole
      and in order, with nothing but silence before, between and after (the silence is printed)
  wavtool.py capture-scaled CAPTURE.raw REF.wav FACTOR TOLERANCE  the device received REF's
      samples times FACTOR (to the nearest integer, halves away from zero, within the sample
      range), each within TOLERANCE, with nothing but silence around them
"""
import math
import struct
import sys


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
    # Channels, rate and bits (the format tag may be plain or extensible), and the samples.
    return (fmt[1], fmt[2], fmt[5]), data


def samples(fmt, b):
    width = fmt[2] // 8
    # 8-bit WAVE samples are unsigned; the offset does not matter for differences.
    return [int.from_bytes(b[k:k + width], 'little', signed=width > 1)
            for k in range(0, len(b) - width + 1, width)]


def wav_header(fmt, size):
    channels, rate, bits = fmt
    block = channels * bits // 8
    return (b'RIFF' + struct.pack('<I', 36 + size) + b'WAVEfmt ' +
            struct.pack('<IHHIIHH', 16, 1, channels, rate, rate * block, block, bits) +
            b'data' + struct.pack('<I', size))


def compare(got, want, tolerance):
    (gf, g), (wf, w) = read(got), read(want)
    if gf != wf:
        sys.exit(f"     format {gf} != {wf} (channels, rate, bits)")
    a, b = samples(gf, g), samples(wf, w)
    if len(a) != len(b):
        sys.exit(f"     {len(a)} samples, want {len(b)}")
    d = [abs(x - y) for x, y in zip(a, b)]
    worst = max(d, default=0)
    print(f"     {sum(1 for x in d if x)} of {len(d)} samples differ, at most {worst} LSB")
    return 0 if worst <= int(tolerance) else 1


def join(out, *parts):
    fmt, data = None, b''
    for p in parts:
        f, d = read(p)
        if fmt is not None and f != fmt:
            sys.exit(f"     {p}: format {f} != {fmt}")
        fmt, data = f, data + d
    open(out, 'wb').write(wav_header(fmt, len(data)) + data)
    return 0


def join_error(joined, whole, frame):
    (jf, j), (wf, w) = read(joined), read(whole)
    if jf != wf:
        sys.exit(f"     format {jf} != {wf}")
    a, b = samples(jf, j), samples(wf, w)
    if len(a) != len(b):
        sys.exit(f"     joined {len(a)} samples, the whole tone {len(b)}")
    channels, rate = jf[0], jf[1]
    at = int(frame) * channels
    span = 1024 * channels
    near = max(abs(x - y) for x, y in zip(a[at - span:at + span], b[at - span:at + span]))
    peak = max(b)
    # The whole tone is one sine; its largest step from one frame to the next is what a gap,
    # a lost or a doubled frame at the join would add to the error.
    hz = 441
    shift = peak * 2 * math.sin(math.pi * hz / rate)
    print(f"     largest error within 1024 frames of the join {near}, bound {shift / 2:.0f} "
          f"(tone peak {peak})")
    return 0 if near < shift / 2 else 1


def capture(path, *parts):
    # "--no-gap" first: the parts must follow each other with nothing between them.
    strict = path == '--no-gap'
    if strict:
        path, parts = parts[0], parts[1:]
    fmt, block, c = None, 0, open(path, 'rb').read()
    at, gaps = 0, []
    for p in parts:
        f, w = read(p)
        if fmt is not None and f != fmt:
            sys.exit(f"     {p}: format {f} != {fmt}")
        fmt, block = f, f[0] * f[2] // 8
        found = c.find(w, at)
        while found >= 0 and found % block:
            found = c.find(w, found + 1)
        if found < 0:
            print(f"     {p}: its {len(w)} bytes are not in the capture in one piece after byte {at}")
            return 1
        if c[at:found].strip(b'\0'):
            print(f"     bytes {at}..{found} before {p} are not silence")
            return 1
        gaps.append((found - at) // block)
        at = found + len(w)
    if c[at:].strip(b'\0'):
        print(f"     the capture goes on after the last part with more than silence")
        return 1
    joins = ', '.join(str(g) for g in gaps[1:])
    print(f"     {len(parts)} parts whole and in order; {gaps[0]} frames of silence before, "
          f"{(len(c) - at) // block} after, {joins} at the join")
    return 1 if strict and any(gaps[1:]) else 0


def trim_silence(values, channels):
    frames = len(values) // channels
    begin = 0
    while begin < frames and not any(values[begin * channels:(begin + 1) * channels]):
        begin += 1
    while frames > begin and not any(values[(frames - 1) * channels:frames * channels]):
        frames -= 1
    return values[begin * channels:frames * channels]


def capture_scaled(path, ref, factor, tolerance):
    fmt, data = read(ref)
    channels, bits = fmt[0], fmt[2]
    top = (1 << (bits - 1)) - 1
    factor = float(factor)

    def scale(v):
        x = v * factor
        r = math.floor(abs(x) + 0.5)
        return max(-top - 1, min(top, int(r if x >= 0 else -r)))
    want = trim_silence([scale(v) for v in samples(fmt, data)], channels)
    got = trim_silence(samples(fmt, open(path, 'rb').read()), channels)
    if len(got) != len(want):
        print(f"     the device received {len(got)} samples between the silences, want {len(want)}")
        return 1
    d = [abs(x - y) for x, y in zip(got, want)]
    worst = max(d, default=0)
    print(f"     x{factor:.5f}: {sum(1 for x in d if x)} of {len(d)} samples differ, at most {worst} LSB")
    return 0 if worst <= int(tolerance) else 1


commands = {'compare': compare, 'join': join, 'join-error': join_error, 'capture': capture,
            'capture-scaled': capture_scaled}
sys.exit(commands[sys.argv[1]](*sys.argv[2:]))
