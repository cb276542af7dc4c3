#!/usr/bin/env bash
# Rebuilds the recordings of the built-in sample bank from Debian packages and packs them.
#
# Every recording comes from a freely licensed Debian package (see assets/CREDITS.md):
# notes of a sound font rendered with the fluidsynth command line, and one-shots of a CC0
# drum collection. Each goes through the same chain: keep one channel (the stereo presets
# are decorrelated pairs that comb-filter when summed), resample to 32000 Hz with sox's
# high-quality resampler, then daxen-ku-finish: remove DC, start at the sound's first sample
# above -60 dBFS (with a fade-in of 1 ms for drums, 3 ms for the other instruments where
# the sound passes -40 dBFS within 0.5 ms), cut to the exact length, fade out into 10 ms of
# silence, level; then dither once to 16 bits. Every output is checked (daxen-ku-check: clean
# start and end, no clipped flat tops, no DC), its pitch measured, and the packer turns them
# into assets/packed.bin and assets/manifest.txt. The script also writes
# assets/CREDITS.md and assets/LICENSES/, and records the package versions and a SHA-256 of
# every output under assets/recordings/.
#
# Usage: tools/assets/build-bank.sh [--scratch DIR] [--jobs N] [--out DIR]
#   --scratch DIR  folder for the tools' own build (tests and benchmarks off) and the
#                  intermediate audio (default: build-assets in the repository)
#   --jobs N       renders run in parallel (default: number of processors)
#   --out DIR      where the recordings, the list, the manifest and the packed stream go
#                  (default: the repository's assets folder)
#
# Needs the Debian packages fluidsynth, musescore-general-soundfont-lossless,
# sonic-pi-samples, sox, flac and libsndfile1-dev, plus the project's build tools.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
scratch=$repo/build-assets
jobs=$(nproc)
assets=$repo/assets
while (($#)); do
    case $1 in
    --scratch) scratch=$(realpath -m "$2"); shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --out) assets=$(realpath -m "$2"); shift 2 ;;
    *) echo "usage: $0 [--scratch DIR] [--jobs N] [--out DIR]" >&2; exit 2 ;;
    esac
done
build=$scratch/bank-tools
work=$scratch/bank-work

# shellcheck source=tools/assets/midi.sh
source "$here/midi.sh"
# shellcheck source=tools/assets/credits.sh
source "$here/credits.sh"

font=/usr/share/sounds/sf2/MuseScore_General_Full.sf2
drum_dir=/usr/share/sonic-pi/samples
entries=$here/bank-entries.txt
recordings=$assets/recordings
render_rate=44100
bank_rate=32000
peak_target_db=-1        # the loudest recording of each instrument peaks here
pitch_tolerance=0.5      # semitones between the intended note and the measured pitch
drum_fade_in=0.001       # seconds of fade-in where a drum starts nearly as a step
tone_fade_in=0.003       # the same for every other instrument
highpass_hz=10           # zero-phase DC high-pass of the sound-font notes, far below E1
# Drums keep their attack within a millisecond; the timpani is one, whatever its source.
drum_names=" kick snare boom timp hat ohat crash tamb shk anvil brake "

die() {
    echo "build-bank: $*" >&2
    exit 1
}

# --- Tools and sources --------------------------------------------------------------------

for tool in fluidsynth sox soxi flac sha256sum cmake dpkg-query; do
    command -v "$tool" >/dev/null || die "'$tool' is missing; install it first"
done
[[ -f $font ]] || die "$font is missing: apt-get install musescore-general-soundfont-lossless"
[[ -d $drum_dir ]] || die "$drum_dir is missing: apt-get install sonic-pi-samples"

if [[ ! -f $build/CMakeCache.txt ]]; then
    cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DDAXEN_BUILD_TESTS=OFF -DDAXEN_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$build" --target daxen-ku-pitch daxen-ku-pack daxen-ku-finish daxen-ku-check \
    >/dev/null || die "could not build the bank tools in $build"
pitch_tool=$build/tools/daxen-ku-pitch
pack_tool=$build/tools/daxen-ku-pack
finish_tool=$build/tools/daxen-ku-finish
check_tool=$build/tools/daxen-ku-check
for tool in "$pitch_tool" "$pack_tool" "$finish_tool" "$check_tool"; do
    [[ -x $tool ]] || die "$tool was not built"
done

rm -rf "$work"
mkdir -p "$work"/{midi,raw,mono,finished,final,log}

# --- The entry table ----------------------------------------------------------------------

names=() pitches=() frames=() fades=() sources=() files=()
declare -A variant_count=()
while read -r name pitch length fade source; do
    [[ -z $name || $name == \#* ]] && continue
    [[ -n $source ]] || die "$entries: entry '$name' has no source"
    variant_count[$name]=$((${variant_count[$name]:-0} + 1))
    names+=("$name") pitches+=("$pitch") frames+=("$length") fades+=("$fade")
    sources+=("$source") files+=("$name-${variant_count[$name]}")
done <"$entries"
count=${#names[@]}

# --- Rendering ----------------------------------------------------------------------------

# MIDI events of a note, drum or phrase source; notes are held past the cut so that the
# recording is sustained to its end and the fade shapes it.
source_events() {
    local hold_ms=$1 kind=$2
    shift 2
    case $kind in
    note)
        local bank=${1%%:*} program=${1##*:} key=$2
        midi_setup 0 "$bank" "$program"
        [[ ${3:-} == bend ]] && midi_bend 0 0 "$4"
        midi_note 10 "$hold_ms" 0 "$key"
        ;;
    drum)
        midi_setup 9 0 0
        midi_note 10 200 9 "$1"
        ;;
    phrase)
        local bank=${1%%:*} program=${1##*:} event key on off
        shift
        midi_setup 0 "$bank" "$program"
        for event in "$@"; do
            if [[ $event == bend:* ]]; then
                local from to span
                IFS=':' read -r _ from to span <<<"$event"
                on=${span%-*} off=${span#*-}
                midi_bend_ramp 0 "$from" "$to" "$((on + 10))" "$((off + 10))"
            else
                IFS=':-' read -r key on off <<<"$event"
                midi_note $((on + 10)) $((off + 10)) 0 "$key"
            fi
        done
        ;;
    *) return 1 ;;
    esac
    midi_end_at $((hold_ms + 1000))
}

# Renders or copies entry $1's source to raw/I.wav (any rate, any channel count).
render_raw() {
    local i=$1 kind rest
    read -r kind rest <<<"${sources[i]}"
    local raw=$work/raw/$i.wav
    if [[ $kind == file ]]; then
        local file=$drum_dir/$rest.flac
        [[ -f $file ]] || die "entry $((i + 1)) (${names[i]}): $file is missing"
        sox -R "$file" -e floating-point -b 32 "$raw"
        return
    fi
    local hold_ms=$((frames[i] * 1000 / bank_rate + 200))
    # shellcheck disable=SC2086 # the source's words are its arguments
    source_events "$hold_ms" "$kind" $rest | midi_write "$work/midi/$i.mid" ||
        die "entry $((i + 1)) (${names[i]}): unknown source '${sources[i]}'"
    fluidsynth -n -i -q -R 0 -C 0 -g 0.5 -r "$render_rate" -O float -T wav \
        -F "$raw" "$font" "$work/midi/$i.mid" >/dev/null
}

stat_db() { # stat_db FILE FIELD [sox trim args]: a level from sox's stats, in dB
    local file=$1 field=$2
    shift 2
    sox "$file" -n "$@" stats 2>&1 | awk -v f="$field" '$0 ~ "^" f {print $4}'
}

# raw/I.wav -> mono/I.wav: first channel at 32000 Hz (float); mono/I.level its peak (dBFS).
to_mono() {
    local i=$1
    local mono=$work/mono/$i.wav
    sox -R "$work/raw/$i.wav" -e floating-point -b 32 "$mono" remix 1 rate -v "$bank_rate"
    stat_db "$mono" 'Pk lev dB' >"$work/mono/$i.level"
}

# Finishes mono/I.wav with a gain of $2 dB into finished/I.wav; prints the finished peak (dBFS).
finish() {
    local i=$1 gain=$2 kind fade_in=$tone_fade_in highpass=$highpass_hz
    read -r kind _ <<<"${sources[i]}"
    [[ $drum_names == *" ${names[i]} "* ]] && fade_in=$drum_fade_in
    # One-shots are short: their mean is removed without a filter that rings ahead of them.
    [[ $kind == file || $kind == drum ]] && highpass=0
    "$finish_tool" "$work/mono/$i.wav" "$work/finished/$i.wav" --frames "${frames[i]}" \
        --gain-db "$gain" --fade-in "$fade_in" --fade-out "${fades[i]}" --highpass "$highpass"
}

# Renders and finishes entry I at the gain that takes its own source peak to the target;
# finished/I.kept is the level of what the recording keeps, in dB of the source.
prepare_one() {
    local i=$1 gain peak
    render_raw "$i" && to_mono "$i" || return 1
    gain=$(awk -v s="$(<"$work/mono/$i.level")" -v t="$peak_target_db" 'BEGIN {printf "%.4f", t - s}')
    peak=$(finish "$i" "$gain") || return 1
    awk -v p="$peak" -v g="$gain" 'BEGIN {printf "%.4f\n", p - g}' >"$work/finished/$i.kept"
}

prepare() {
    prepare_one "$1" >"$work/log/$1.txt" 2>&1 && touch "$work/finished/$1.ok"
}

echo "build-bank: rendering $count recordings ($jobs at a time)"
for ((i = 0; i < count; ++i)); do
    while (($(jobs -rp | wc -l) >= jobs)); do wait -n || true; done
    prepare "$i" &
done
wait
for ((i = 0; i < count; ++i)); do
    [[ -f $work/finished/$i.ok ]] ||
        die "entry $((i + 1)) (${names[i]}, ${sources[i]}) failed:$(printf '\n'; cat "$work/log/$i.txt")"
done

# --- Levelling, dither, checks ------------------------------------------------------------

# A sound-font preset is balanced across its keys by its maker, so the recordings of one
# instrument rendered from one preset share one gain, chosen so that the loudest of them
# peaks at the target. One-shot files come at arbitrary levels and are each brought there.
level_group() { # instrument name and preset of entry I
    local kind preset
    read -r kind preset _ <<<"${sources[$1]}"
    [[ $kind == drum ]] && preset=kit
    echo "${names[$1]}/$preset"
}
declare -A loudest=()
kept=() groups=()
for ((i = 0; i < count; ++i)); do
    kept[i]=$(<"$work/finished/$i.kept")
    groups[i]=$(level_group "$i")
    if [[ -z ${loudest[${groups[i]}]:-} ]] ||
        awk -v a="${kept[i]}" -v b="${loudest[${groups[i]}]}" 'BEGIN {exit !(a > b)}'; then
        loudest[${groups[i]}]=${kept[i]}
    fi
done

level_gain() { # the gain (dB) that takes entry I's source to its final level
    local i=$1 kind
    read -r kind _ <<<"${sources[i]}"
    if [[ $kind == file ]]; then
        awk -v k="${kept[i]}" -v t="$peak_target_db" 'BEGIN {printf "%.4f", t - k}'
    else
        awk -v l="${loudest[${groups[i]}]}" -v t="$peak_target_db" 'BEGIN {printf "%.4f", t - l}'
    fi
}

# The finish again at the final gain: where the sound floor and the fade-in threshold lie
# depends on it.
measured=()
for ((i = 0; i < count; ++i)); do
    name=${names[i]} n=${frames[i]} final=$work/final/$i.wav
    where="entry $((i + 1)) (${files[i]})"
    finish "$i" "$(level_gain "$i")" >/dev/null || die "$where: daxen-ku-finish failed"
    sox -V1 -R "$work/finished/$i.wav" -b 16 -e signed-integer "$final" dither

    [[ $(soxi -c "$final") == 1 ]] || die "$where: not mono"
    [[ $(soxi -r "$final") == "$bank_rate" ]] || die "$where: not $bank_rate Hz"
    [[ $(soxi -s "$final") == "$n" ]] || die "$where: $(soxi -s "$final") frames, expected $n"
    peak=$(stat_db "$final" 'Pk lev dB')
    awk -v p="$peak" 'BEGIN {exit !(p < -0.1)}' || die "$where: clipped (peak $peak dBFS)"
    faults=$("$check_tool" "$final") || die "$where:$(printf '\n%s' "$faults")"

    pitch=${pitches[i]}
    if [[ $pitch == =* ]]; then
        measured[i]=${pitch#=}
    elif [[ $pitch == 0 ]]; then
        measured[i]=0
    else
        method=()
        [[ $name == timp ]] && method=(--strike)
        measured[i]=$("$pitch_tool" "${method[@]}" "$final" "$pitch") ||
            die "$where: no pitch found near $pitch"
        awk -v m="${measured[i]}" -v p="$pitch" -v t="$pitch_tolerance" \
            'BEGIN {d = m - p; exit !(d <= t && d >= -t)}' ||
            die "$where: measured pitch ${measured[i]} is too far from the intended $pitch"
    fi
done

# --- Outputs ------------------------------------------------------------------------------

rm -rf "$recordings"
mkdir -p "$recordings"
list=$assets/recordings.list
{
    echo "# The recordings of the sample bank, in bank order: name, measured pitch, file."
    echo "# Written by tools/assets/build-bank.sh; packed by daxen-ku-pack."
    for ((i = 0; i < count; ++i)); do
        flac -8 --silent --force "$work/final/$i.wav" -o "$recordings/${files[i]}.flac"
        echo "${names[i]} ${measured[i]} recordings/${files[i]}.flac"
    done
} >"$list"

"$pack_tool" --list "$list" --packed "$assets/packed.bin" --manifest "$assets/manifest.txt" ||
    die "the packer failed on $list"

{
    echo "# Debian packages the recordings were built from."
    dpkg-query -W -f='${Package} ${Version}\n' fluidsynth musescore-general-soundfont-lossless \
        sonic-pi-samples sox flac libsndfile1
    echo
    echo "# Source files (SHA-256)."
    sha256sum "$font"
    for ((i = 0; i < count; ++i)); do
        read -r kind rest <<<"${sources[i]}"
        if [[ $kind == file ]]; then sha256sum "$drum_dir/$rest.flac"; fi
    done | sort -u -k2
} >"$recordings/VERSIONS"

(cd "$assets" && sha256sum recordings/*.flac manifest.txt packed.bin >"$recordings/SHA256SUMS")
write_licences "$assets"
write_credits "$assets"

# --- Summary ------------------------------------------------------------------------------

report=$work/report.txt
{
    printf '%-9s %-34s %7s %8s %8s %9s %s\n' file source frames "peak dB" "rms dB" intended measured
    for ((i = 0; i < count; ++i)); do
        final=$work/final/$i.wav
        printf '%-9s %-34.34s %7s %8s %8s %9s %s\n' "${files[i]}" "${sources[i]}" "${frames[i]}" \
            "$(stat_db "$final" 'Pk lev dB')" "$(stat_db "$final" 'RMS lev dB')" \
            "${pitches[i]}" "${measured[i]}"
    done
    all=()
    for ((i = 0; i < count; ++i)); do all+=("$work/final/$i.wav"); done
    sox "${all[@]}" "$work/all.wav"
    flac -8 --silent --force "$work/all.wav" -o "$work/all.flac"
    echo
    echo "packed stream: $(stat -c %s "$assets/packed.bin") bytes;" \
        "flac -8 of the same audio: $(stat -c %s "$work/all.flac") bytes"
} >"$report"
cat "$report"
echo "build-bank: wrote $count recordings, their list, manifest, packed stream and credits to $assets"
