#!/usr/bin/env bash
# The equalizer with all ten bands active against sox running ten equalizer effects at the same
# centres, on the same 60 s of 44.1 kHz stereo, side by side in one run. Prints the best time of
# each (ROUNDS rounds, alternating the two), the filter's speed as a multiple of real time
# (goal >= 1000) and sox's time over the filter's (goal >= 2). sox's figure includes reading
# the file; the filter's excludes it (it is timed in-process on blocks of 2304 frames).
# A benchmark, run by hand; never a test.
#   usage: bench/equalizer_bench.sh [BENCH_BUILD_DIR [ROUNDS]]   (default build/bench, 5)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(realpath "${1:-$root/build/bench}")
rounds=${2:-5}
bench=$build/bench/EqualizerFilter_bench
[[ -x $bench ]] || cmake --build "$build" --target EqualizerFilter_bench >&2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sox -D -n -r 44100 -b 16 -c 2 "$work/in.wav" synth 60 pinknoise sine 200-4000 gain -6

effects=()
for f in 70 180 320 600 1000 3000 6000 12000 14000 16000; do
    effects+=(equalizer "$f" 2q 6)
done
best_sox= best_eq= best_plain=
for ((round = 0; round < rounds; ++round)); do
    start=$(date +%s%N)
    sox -V1 "$work/in.wav" -t null - "${effects[@]}" 2>/dev/null
    sox_us=$(( ($(date +%s%N) - start) / 1000 ))
    out=$(VELMOR_BENCH_WAV=$work/in.wav "$bench" 2>/dev/null | sed 's/\x1b\[[0-9;]*m//g')
    # rows: name, time, unit, cpu time (ms), unit, ...; kept in microseconds
    eq_us=$(awk '$1 ~ /^BM_EqualizerFilter/ && $5 == "ms" { print $4 * 1000 }' <<<"$out")
    plain_us=$(awk '$1 ~ /^BM_PlainFormulas/ && $5 == "ms" { print $4 * 1000 }' <<<"$out")
    best_sox=$(python3 -c 'import sys; print(min(float(a) for a in sys.argv[1:] if a))' $best_sox $sox_us)
    best_eq=$(python3 -c 'import sys; print(min(float(a) for a in sys.argv[1:] if a))' $best_eq $eq_us)
    best_plain=$(python3 -c 'import sys; print(min(float(a) for a in sys.argv[1:] if a))' $best_plain $plain_us)
done
python3 - "$best_sox" "$best_eq" "$best_plain" "$rounds" <<'EOF'
import sys
sox, eq, plain, rounds = (float(a) for a in sys.argv[1:])
# all times in microseconds
print(f"best of {int(rounds)} rounds, 60 s of 44.1 kHz stereo, ten bands")
print(f"  sox, ten equalizer effects   {sox / 1e3:8.1f} ms")
print(f"  plain formulas (baseline)    {plain / 1e3:8.1f} ms")
print(f"  EqualizerFilter              {eq / 1e3:8.1f} ms")
print(f"  filter speed                 {60e6 / eq:8.0f}x real time   (goal >= 1000)")
print(f"  sox time / filter time       {sox / eq:8.2f}              (goal >= 2)")
print(f"  plain time / filter time     {plain / eq:8.2f}")
EOF
