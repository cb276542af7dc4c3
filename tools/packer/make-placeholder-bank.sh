#!/bin/sh
# Synthesizes the placeholder bank: short tones under every instrument name the beat engine
# plays, at the pitches of the real recordings, packed into assets/ with daxen-ku-pack.
# usage: tools/packer/make-placeholder-bank.sh PATH/TO/daxen-ku-pack [ASSETS_DIR]
# Needs sox. The output is reproducible: sox runs in repeatable mode without dither.
set -eu

packer=${1:?usage: $0 PATH/TO/daxen-ku-pack [ASSETS_DIR]}
here=$(cd "$(dirname "$0")" && pwd)
assets=${2:-$(cd "$here/../.." && pwd)/assets}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
list=$work/placeholder.list
: >"$list"
count=0

# tone NAME PITCH SECONDS SOX-EFFECTS...: one entry; "%" in the effects stands for the pitch
# as semitones from A440, as sox's synth expects.
tone() {
    name=$1 pitch=$2 seconds=$3
    shift 3
    count=$((count + 1))
    file=$work/$(printf '%02d' "$count")-$name.wav
    semis=$(awk -v p="$pitch" 'BEGIN { printf "%.4f", p - 69 }')
    effects=$(printf '%s\n' "$*" | sed "s/%/%$semis/g")
    # shellcheck disable=SC2086
    sox -R -D -n -r 32000 -c 1 -b 16 "$file" synth "$seconds" $effects
    printf '%s %s %s\n' "$name" "$pitch" "$(basename "$file")" >>"$list"
}

# Every pitched entry: a shaped tone fading out over its length.
pitched() {
    name=$1 seconds=$2 wave=$3
    shift 3
    for pitch in "$@"; do
        tone "$name" "$pitch" "$seconds" "$wave % vol 0.2 lowpass 1200 fade q 0.005 $seconds $seconds"
    done
}

pitched piano 0.2 triangle 36.05 43.10 48.05 55.07 59.99 67.10 72.08 79.06
pitched organ 0.2 square 42.02 53.99 59.98
pitched vln 0.2 sawtooth 55.00 59.00 65.99 72.01 76.00 83.02
pitched cel 0.2 triangle 36.00 39.97 47.00 53.01 56.99 63.99
pitched vsp 0.1 sawtooth 55.03 58.98 66.05 72.02 75.99 83.10
pitched harp 0.2 triangle 47.98 54.93 61.88 68.91 75.89 82.92
pitched tpt 0.2 square 52.95 56.97 63.00 67.06 74.04 81.04
pitched tbn 0.2 triangle 39.00 46.00 50.00 60.00 65.00
pitched bass 0.2 sine 28 31 34 37

tone kick 0 0.25 "sine 150:45 vol 0.8 fade q 0.002 0.25 0.22"
tone kick 0 0.25 "sine 120:40 vol 0.8 fade q 0.002 0.25 0.22"
tone snare 0 0.2 "noise vol 0.2 fade q 0.001 0.2 0.19 highpass 300"
tone snare 0 0.2 "noise vol 0.2 fade q 0.001 0.2 0.19 highpass 500"
tone boom 0 0.6 "sine 60:30 vol 0.8 fade q 0.002 0.6 0.55"
pitched timp 0.4 sine 41.6 34.5 37.3
tone hat 0 0.08 "noise vol 0.15 fade q 0.001 0.08 0.07 highpass 7000"
tone ohat 0 0.3 "noise vol 0.15 fade q 0.001 0.3 0.28 highpass 6000"
tone crash 0 0.4 "noise vol 0.15 fade q 0.001 0.4 0.38 highpass 4000"
tone tamb 0 0.15 "noise vol 0.15 fade q 0.001 0.15 0.14 bandpass 8000 2000"
tone shk 0 0.12 "noise vol 0.15 fade q 0.005 0.12 0.1 highpass 5000"
tone anvil 0 0.3 "square 1200 vol 0.3 fade q 0.001 0.3 0.29 lowpass 4000"
tone brake 0 0.3 "sawtooth 900 vol 0.3 fade q 0.001 0.3 0.29 lowpass 3000"
for seconds in 0.16 0.22 0.14 0.2 0.15 0.24 0.21 0.17 0.18; do
    tone chop 64 "$seconds" "triangle % vol 0.4 fade q 0.01 $seconds 0.05 lowpass 2500"
done
tone ooh 59 0.4 "sine % tremolo 5 30 vol 0.4 fade q 0.05 0.4 0.1"
tone ooh 64 0.3 "sine % tremolo 5 30 vol 0.4 fade q 0.05 0.3 0.1"

"$packer" --list "$list" --packed "$assets/packed.bin" --manifest "$assets/manifest.txt"
