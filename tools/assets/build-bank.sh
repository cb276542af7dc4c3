#!/usr/bin/env bash
# Rebuilds the recordings of the built-in sample bank from Debian packages and packs them.
#
# Every recording comes from a freely licensed Debian package (see assets/CREDITS.md):
# notes of a sound font rendered with the fluidsynth command line, and one-shots of a CC0
# drum collection. Each goes through the same chain: keep one channel (the stereo presets
# are decorrelated pairs that comb-filter when summed), resample to 32000 Hz with sox's
# high-quality resampler, trim the leading silence, cut to the exact length, fade out,
# level, dither once to 16 bits. The outputs are checked, their pitch measured, and the
# packer turns them into assets/packed.bin and assets/manifest.txt. The script also writes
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
    --scratch) scratch=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --out) assets=$2; shift 2 ;;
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
lead_frames=640          # 20 ms: the sound must have started within this
lead_floor_db=40         # "started" means within this many dB of the recording's peak
trim_threshold=-50d      # leading silence ends at the first sample above this (after normalising)
peak_target_db=-1        # the loudest recording of each instrument peaks here
pitch_tolerance=0.5      # semitones between the intended note and the measured pitch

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
cmake --build "$build" --target daxen-ku-pitch daxen-ku-pack >/dev/null ||
    die "could not build daxen-ku-pitch and daxen-ku-pack in $build"
pitch_tool=$build/tools/daxen-ku-pitch
pack_tool=$build/tools/daxen-ku-pack
[[ -x $pitch_tool && -x $pack_tool ]] || die "tools not found under $build/tools"

rm -rf "$work"
mkdir -p "$work"/{midi,raw,shaped,final,log}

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

# raw/I.wav -> shaped/I.wav: first channel, 32000 Hz, normalised, trimmed, cut, faded (float).
# shaped/I.level keeps the peak level before normalising, for levelling against the source.
shape() {
    local i=$1
    local n=${frames[i]} mono=$work/shaped/$i.mono.wav
    sox -R "$work/raw/$i.wav" -e floating-point -b 32 "$mono" remix 1 rate -v "$bank_rate"
    stat_db "$mono" 'Pk lev dB' >"$work/shaped/$i.level"
    sox -R "$mono" "$work/shaped/$i.wav" gain -n silence 1 0 "$trim_threshold" \
        pad 0 "${n}s" trim 0 "${n}s" fade t 0 "${n}s" "${fades[i]}"
}

prepare() {
    local i=$1
    {
        render_raw "$i" && shape "$i"
    } >"$work/log/$i.txt" 2>&1 && touch "$work/shaped/$i.ok"
}

echo "build-bank: rendering $count recordings ($jobs at a time)"
for ((i = 0; i < count; ++i)); do
    while (($(jobs -rp | wc -l) >= jobs)); do wait -n || true; done
    prepare "$i" &
done
wait
for ((i = 0; i < count; ++i)); do
    [[ -f $work/shaped/$i.ok ]] ||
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
source_peak=() kept_peak=() groups=()
for ((i = 0; i < count; ++i)); do
    source_peak[i]=$(<"$work/shaped/$i.level")
    kept_peak[i]=$(stat_db "$work/shaped/$i.wav" 'Pk lev dB')
    level=$(awk -v s="${source_peak[i]}" -v k="${kept_peak[i]}" 'BEGIN {print s + k}')
    groups[i]=$(level_group "$i")
    if [[ -z ${loudest[${groups[i]}]:-} ]] ||
        awk -v a="$level" -v b="${loudest[${groups[i]}]}" 'BEGIN {exit !(a > b)}'; then
        loudest[${groups[i]}]=$level
    fi
done

level_gain() { # the gain (dB) that takes shaped/I.wav to its final level
    local i=$1 kind
    read -r kind _ <<<"${sources[i]}"
    if [[ $kind == file ]]; then
        awk -v k="${kept_peak[i]}" -v t="$peak_target_db" 'BEGIN {printf "%.4f", t - k}'
    else
        awk -v s="${source_peak[i]}" -v l="${loudest[${groups[i]}]}" -v t="$peak_target_db" \
            'BEGIN {printf "%.4f", t - l + s}'
    fi
}

measured=()
for ((i = 0; i < count; ++i)); do
    name=${names[i]} n=${frames[i]} final=$work/final/$i.wav
    where="entry $((i + 1)) (${files[i]})"
    gain=$(level_gain "$i")
    sox -R "$work/shaped/$i.wav" -b 16 -e signed-integer "$final" gain "$gain" dither

    [[ $(soxi -c "$final") == 1 ]] || die "$where: not mono"
    [[ $(soxi -r "$final") == "$bank_rate" ]] || die "$where: not $bank_rate Hz"
    [[ $(soxi -s "$final") == "$n" ]] || die "$where: $(soxi -s "$final") frames, expected $n"
    peak=$(stat_db "$final" 'Pk lev dB')
    awk -v p="$peak" 'BEGIN {exit !(p < -0.1)}' || die "$where: clipped (peak $peak dBFS)"
    lead=$(stat_db "$final" 'Pk lev dB' trim 0 "${lead_frames}s")
    awk -v l="$lead" -v p="$peak" -v d="$lead_floor_db" 'BEGIN {exit !(l != "-inf" && l >= p - d)}' ||
        die "$where: silent for more than $lead_frames frames at the start"

    pitch=${pitches[i]}
    if [[ $pitch == =* ]]; then
        measured[i]=${pitch#=}
    elif [[ $pitch == 0 ]]; then
        measured[i]=0
    else
        measured[i]=$("$pitch_tool" "$final" "$pitch") || die "$where: no pitch found near $pitch"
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
