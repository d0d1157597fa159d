#!/usr/bin/env python3
"""The demo of the program folder: three short pieces of our own, synthesized here note by
note, each encoded with one of the bundled formats' real encoders (lame, flac, oggenc), and the
playlist that plays them in turn.

usage: make_demo.py OUT_DIR
Writes OUT_DIR/Demo.m3u8 and the three files beside it. Standard library only, apart from the
three encoders; the same notes give the same samples on every run."""
import math
import os
import random
import struct
import subprocess
import sys
import wave

RATE = 44100
ARTIST = "Velmor Demo"

A4 = 440.0
NOTE_NAMES = {"C": -9, "D": -7, "E": -5, "F": -4, "G": -2, "A": 0, "B": 2}


def freq(name):
    """'A4', 'C#5', 'Eb3' -> Hz (equal temperament)."""
    step = NOTE_NAMES[name[0]]
    rest = name[1:]
    if rest[0] == "#":
        step += 1
        rest = rest[1:]
    elif rest[0] == "b":
        step -= 1
        rest = rest[1:]
    return A4 * 2 ** ((step + 12 * (int(rest) - 4)) / 12)


SINE_BITS = 12
SINE = [math.sin(2 * math.pi * i / (1 << SINE_BITS)) for i in range(1 << SINE_BITS)]


class Track:
    """A stereo float mix of the given length; voices are added note by note."""

    def __init__(self, seconds):
        self.n = int(seconds * RATE)
        self.left = [0.0] * self.n
        self.right = [0.0] * self.n

    def add(self, start, samples, pan):
        gl = math.cos((pan + 1) * math.pi / 4)
        gr = math.sin((pan + 1) * math.pi / 4)
        left, right = self.left, self.right
        for i, s in enumerate(samples, start):
            if i >= self.n:
                break
            left[i] += s * gl
            right[i] += s * gr

    def pcm(self):
        peak = max(max(abs(v) for v in self.left), max(abs(v) for v in self.right), 1e-9)
        scale = 0.89 * 32767 / peak
        out = bytearray()
        for l, r in zip(self.left, self.right):
            out += struct.pack("<hh", int(l * scale), int(r * scale))
        return bytes(out)


def tone(hz, seconds, partials, attack=0.005, decay=0.3, sustain=0.0, release=0.08, vibrato=0.0):
    """An additive voice: (multiple, amplitude, decay-rate) partials under an ADSR envelope."""
    n = int(seconds * RATE)
    size = 1 << SINE_BITS
    out = []
    phases = [0.0] * len(partials)
    steps = [hz * m * size / RATE for m, _, _ in partials]
    a_n = max(int(attack * RATE), 1)
    r_n = int(release * RATE)
    for i in range(n + r_n):
        t = i / RATE
        if i < a_n:
            env = i / a_n
        else:
            env = sustain + (1 - sustain) * math.exp(-(t - attack) / decay)
        if i >= n:
            env *= 1 - (i - n) / r_n
        wob = 1 + vibrato * SINE[int(t * 5.5 * size) & (size - 1)]
        s = 0.0
        for k, (_, amp, fade) in enumerate(partials):
            phases[k] += steps[k] * wob
            s += amp * math.exp(-fade * t) * SINE[int(phases[k]) & (size - 1)]
        out.append(s * env)
    return out


def kick(seconds=0.3):
    out, phase = [], 0.0
    for i in range(int(seconds * RATE)):
        t = i / RATE
        hz = 45 + 90 * math.exp(-t * 30)
        phase += 2 * math.pi * hz / RATE
        out.append(math.sin(phase) * math.exp(-t * 9))
    return out


def hat(rng, seconds=0.05, level=0.25):
    out, prev = [], 0.0
    for i in range(int(seconds * RATE)):
        white = rng.uniform(-1, 1)
        out.append((white - prev) * level * math.exp(-i / RATE * 60))
        prev = white
    return out


EPIANO = [(1, 1.0, 0.0), (2, 0.35, 3.0), (3, 0.12, 6.0), (14, 0.04, 25.0)]
BASS = [(1, 1.0, 0.0), (2, 0.45, 2.0), (3, 0.15, 4.0)]
PLUCK = [(1, 1.0, 1.0), (2, 0.6, 4.0), (3, 0.4, 7.0), (4, 0.25, 10.0), (5, 0.15, 14.0)]
BELL = [(1, 1.0, 0.4), (2.76, 0.45, 1.2), (5.4, 0.25, 2.5), (8.93, 0.12, 4.0)]
PAD = [(1, 0.6, 0.0), (2, 0.25, 0.0), (3, 0.1, 0.0), (1.005, 0.5, 0.0)]


def drums(track, beat, bars, rng, hats_per_beat=2):
    for bar in range(bars):
        for b in range(4):
            at = int((bar * 4 + b) * beat * RATE)
            if b in (0, 2):
                track.add(at, [s * 0.8 for s in kick()], 0.0)
            for h in range(hats_per_beat):
                track.add(at + int(h * beat / hats_per_beat * RATE), hat(rng), 0.3)


def slate_morning():
    """Warm electric-piano chords over a walking bass."""
    beat = 60 / 96
    chords = [["C4", "E4", "G4", "B4"], ["A3", "C4", "E4", "G4"], ["F3", "A3", "C4", "E4"],
              ["G3", "B3", "D4", "E4"]]
    basses = [["C2", "E2", "G2", "A2"], ["A1", "C2", "E2", "G2"], ["F1", "A1", "C2", "D2"],
              ["G1", "B1", "D2", "F2"]]
    bars = 5
    track = Track(bars * 4 * beat + 1.5)
    for bar in range(bars):
        chord = chords[bar % 4]
        for hit, length in ((0, 1.5), (1.5, 1.0), (2.5, 1.5)):
            at = int((bar * 4 + hit) * beat * RATE)
            for k, note in enumerate(chord):
                track.add(at + k * 120, [s * 0.22 for s in tone(freq(note), length * beat, EPIANO, decay=0.9, sustain=0.15)],
                          -0.4 + 0.25 * k)
        for b, note in enumerate(basses[bar % 4]):
            at = int((bar * 4 + b) * beat * RATE)
            track.add(at, [s * 0.45 for s in tone(freq(note), beat * 0.9, BASS, decay=0.5, sustain=0.3)], 0.0)
    drums(track, beat, bars, random.Random(1))
    return track


def dusk_circuit():
    """A minor arpeggio of plucked strings, an octave bass and a steadier beat."""
    beat = 60 / 118
    progression = [["A3", "C4", "E4", "A4"], ["F3", "A3", "C4", "F4"], ["C4", "E4", "G4", "C5"],
                   ["G3", "B3", "D4", "G4"]]
    bars = 6
    track = Track(bars * 4 * beat + 1.5)
    for bar in range(bars):
        notes = progression[bar % 4]
        pattern = [0, 1, 2, 3, 2, 1, 2, 3]
        for step, k in enumerate(pattern):
            at = int((bar * 4 + step * 0.5) * beat * RATE)
            track.add(at, [s * 0.3 for s in tone(freq(notes[k]), beat * 0.45, PLUCK, decay=0.35)],
                      -0.6 if step % 2 else 0.6)
        root = notes[0][:-1] + str(int(notes[0][-1]) - 2)
        for b in range(4):
            at = int((bar * 4 + b) * beat * RATE)
            octave = root if b % 2 == 0 else root[:-1] + str(int(root[-1]) + 1)
            track.add(at, [s * 0.4 for s in tone(freq(octave), beat * 0.8, BASS, decay=0.25, sustain=0.2)], 0.0)
    drums(track, beat, bars, random.Random(2), hats_per_beat=4)
    return track


def glass_steps():
    """Bell tones on a pentatonic line over a slow pad."""
    beat = 60 / 84
    melody = ["E5", "G5", "A5", "C6", "A5", "G5", "E5", "D5", "E5", "G5", "D5", "C5", "D5", "E5",
              "G5", "E5"]
    pads = [["C3", "G3", "E4"], ["A2", "E3", "C4"], ["F2", "C3", "A3"], ["G2", "D3", "B3"]]
    bars = 4
    track = Track(bars * 4 * beat + 2.5)
    for bar in range(bars):
        at = int(bar * 4 * beat * RATE)
        for k, note in enumerate(pads[bar % 4]):
            track.add(at, [s * 0.12 for s in tone(freq(note), 4 * beat, PAD, attack=0.4, decay=2.0,
                                                  sustain=0.6, release=0.6, vibrato=0.002)],
                      -0.5 + 0.5 * k)
    for i, note in enumerate(melody):
        at = int(i * beat * RATE)
        track.add(at, [s * 0.3 for s in tone(freq(note), beat * 1.8, BELL, decay=1.2)],
                  0.3 * math.sin(i))
    return track


PIECES = [
    ("01 Slate Morning.mp3", "Slate Morning", slate_morning, "mp3"),
    ("02 Dusk Circuit.flac", "Dusk Circuit", dusk_circuit, "flac"),
    ("03 Glass Steps.ogg", "Glass Steps", glass_steps, "ogg"),
]


def encode(kind, wav_path, out_path, title, number):
    quiet = {"stdout": subprocess.DEVNULL}
    if kind == "mp3":
        cmd = ["lame", "--quiet", "-b", "128", "--tt", title, "--ta", ARTIST, "--tl", "Velmor",
               "--tn", str(number), wav_path, out_path]
    elif kind == "flac":
        cmd = ["flac", "--silent", "--force", "-T", "TITLE=" + title, "-T", "ARTIST=" + ARTIST,
               "-T", "ALBUM=Velmor", "-T", "TRACKNUMBER=%d" % number, "-o", out_path, wav_path]
    else:
        cmd = ["oggenc", "--quiet", "-q", "4", "-t", title, "-a", ARTIST, "-l", "Velmor",
               "-N", str(number), "-o", out_path, wav_path]
    subprocess.run(cmd, check=True, **quiet)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out_dir = sys.argv[1]
    os.makedirs(out_dir, exist_ok=True)
    lines = ["#EXTM3U"]
    for number, (name, title, make, kind) in enumerate(PIECES, 1):
        track = make()
        wav_path = os.path.join(out_dir, name + ".wav")
        with wave.open(wav_path, "wb") as w:
            w.setnchannels(2)
            w.setsampwidth(2)
            w.setframerate(RATE)
            w.writeframes(track.pcm())
        encode(kind, wav_path, os.path.join(out_dir, name), title, number)
        os.remove(wav_path)
        lines.append("#EXTINF:%d,%s - %s" % (int(track.n / RATE), ARTIST, title))
        lines.append(name)
    # UTF-8 with a byte-order mark and CR LF, as the player writes its own lists.
    with open(os.path.join(out_dir, "Demo.m3u8"), "w", encoding="utf-8-sig", newline="\r\n") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
