# shellcheck shell=bash
# Writes the small MIDI files the bank build renders: sourced by build-bank.sh.
#
# Events are lines "MS BYTE..." (time in milliseconds, then the message bytes in hex);
# midi_write sorts them stably by time and writes a one-track file whose tick is one
# millisecond (500 ticks per quarter note at 120 beats per minute).

midi_vlq() {
    local n=$1 out
    out=$(printf '%02x' $((n & 0x7f)))
    n=$((n >> 7))
    while ((n > 0)); do
        out=$(printf '%02x' $(((n & 0x7f) | 0x80)))$out
        n=$((n >> 7))
    done
    printf '%s' "$out"
}

# midi_write OUT < events
midi_write() {
    local out=$1 last=0 track='00ff510307a120' t bytes
    while read -r t bytes; do
        [[ -z $t ]] && continue
        track+=$(midi_vlq $((t - last)))${bytes// /}
        last=$t
    done < <(sort -s -n -k1,1)
    track+='00ff2f00'
    local hex="4d546864000000060000000101f4"
    hex+="4d54726b$(printf '%08x' $((${#track} / 2)))$track"
    # The bytes go out as printf escapes: the format string is the data itself.
    # shellcheck disable=SC2059,SC2001
    printf "$(sed 's/../\\x&/g' <<<"$hex")" >"$out"
}

# Channel set-up: bank select, program, pitch-wheel range of 12 semitones (RPN 0).
midi_setup() {
    local channel=$1 bank=$2 program=$3
    printf '0 %02x 00 %02x\n' $((0xb0 | channel)) "$bank"
    printf '0 %02x %02x\n' $((0xc0 | channel)) "$program"
    printf '0 %02x 65 00\n0 %02x 64 00\n' $((0xb0 | channel)) $((0xb0 | channel))
    printf '0 %02x 06 0c\n0 %02x 26 00\n' $((0xb0 | channel)) $((0xb0 | channel))
    printf '0 %02x 65 7f\n0 %02x 64 7f\n' $((0xb0 | channel)) $((0xb0 | channel))
}

# A pitch-wheel position, in cents from centre, on the 12-semitone range.
midi_bend() {
    local ms=$1 channel=$2 cents=$3
    local value=$((8192 + (cents * 8192 + (cents < 0 ? -600 : 600)) / 1200))
    ((value < 0)) && value=0
    ((value > 16383)) && value=16383
    printf '%d %02x %02x %02x\n' "$ms" $((0xe0 | channel)) $((value & 0x7f)) $((value >> 7))
}

midi_note() {
    local on=$1 off=$2 channel=$3 key=$4 velocity=${5:-100}
    printf '%d %02x %02x %02x\n' "$on" $((0x90 | channel)) "$key" "$velocity"
    printf '%d %02x %02x 00\n' "$off" $((0x80 | channel)) "$key"
}

# A linear pitch-wheel ramp from FROM to TO cents between START and END ms, 10 ms a step.
midi_bend_ramp() {
    local channel=$1 from=$2 to=$3 start=$4 end=$5 t
    for ((t = start; t <= end; t += 10)); do
        midi_bend "$t" "$channel" $((from + (to - from) * (t - start) / (end - start)))
    done
}

# An end marker: a harmless controller (general purpose 1) that keeps the file running.
midi_end_at() {
    printf '%d b0 10 00\n' "$1"
}
