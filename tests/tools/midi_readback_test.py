#!/usr/bin/env python3
"""daxen-ku midi read back by an independent reader (mido): the tracks, the tempo, the key
signature, the section markers and 24 bars; the kick note-ons against the onsets of the
rendered drum stem; the bass notes against the bass stem's pitch as the project's pitch
estimator measures it."""

import argparse
import array
import os
import struct
import subprocess
import sys
import tempfile
import wave

import mido

RATE = 32000
TICKS = 480
BAR = 4 * TICKS
SECTIONS = [("intro", 0), ("verse", 4), ("hook", 12), ("bridge", 20), ("outro", 22)]
KICK_KEYS = {35, 36}

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


def run(*args):
    result = subprocess.run(args, capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit(f"{' '.join(args)} failed ({result.returncode}): {result.stderr}")
    return result.stdout


def read_wav_mono(path):
    """Sum of both channels of a 32-bit float stereo WAV file, and its rate."""
    data = open(path, "rb").read()
    pos, rate = 12, None
    while pos < len(data):
        chunk, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        if chunk == b"fmt ":
            rate = struct.unpack("<I", data[pos + 12:pos + 16])[0]
        if chunk == b"data":
            values = array.array("f")
            values.frombytes(data[pos + 8:pos + 8 + size])
            return rate, [values[i] + values[i + 1] for i in range(0, len(values), 2)]
        pos += 8 + size + (size & 1)
    sys.exit(f"{path}: no data chunk")


def notes_of(track, tempo):
    """(start seconds, end seconds, key, velocity) of every note of a track."""
    now, sounding, notes = 0, {}, []
    for msg in track:
        now += msg.time
        if msg.type == "note_on" and msg.velocity > 0:
            sounding[msg.note] = (now, msg.velocity)
        elif msg.type in ("note_off", "note_on") and msg.note in sounding:
            start, velocity = sounding.pop(msg.note)
            notes.append((mido.tick2second(start, TICKS, tempo),
                          mido.tick2second(now, TICKS, tempo), msg.note, velocity))
    return sorted(notes)


def check_structure(name, midi, title):
    tempo_track = midi.tracks[0]
    check(midi.type == 1, f"{name}: format {midi.type}")
    check(midi.ticks_per_beat == TICKS, f"{name}: {midi.ticks_per_beat} ticks per quarter")
    tempos = [m.tempo for m in tempo_track if m.type == "set_tempo"]
    bpm = float(title.split(": ")[1].split(" BPM")[0])
    check(len(tempos) == 1 and abs(mido.tempo2bpm(tempos[0]) - bpm) < 1e-3,
          f"{name}: tempo {tempos} for {bpm} BPM")
    signatures = [(m.numerator, m.denominator) for m in tempo_track if m.type == "time_signature"]
    check(signatures == [(4, 4)], f"{name}: time signatures {signatures}")
    tonic = title.split(" BPM, ")[1].split(" minor")[0]
    keys = [m.key for m in tempo_track if m.type == "key_signature"]
    check(keys == [tonic + "m"], f"{name}: key signatures {keys} for {tonic} minor")
    now, markers = 0, []
    for msg in tempo_track:
        now += msg.time
        if msg.type == "marker":
            markers.append((msg.text, now // BAR))
    check(markers == SECTIONS, f"{name}: markers {markers}")
    for track in midi.tracks:
        end = sum(msg.time for msg in track)
        check(end == 24 * BAR, f"{name}: track {track.name!r} ends at tick {end}")
        channels = {m.channel for m in track if m.type in ("note_on", "note_off")}
        if track.name == "Drums":
            check(channels == {9}, f"{name}: drums on channels {channels}")
        elif channels and 9 not in channels:
            programs = [m for m in track if m.type == "program_change"]
            check(len(programs) == 1, f"{name}: {track.name!r} has programs {programs}")
    seconds = float(title.split(" bars, ")[1].split(" s")[0])
    check(abs(midi.length - seconds) < 0.01, f"{name}: {midi.length} s for {seconds} s")


def onset_score(x, width):
    """Energy of the `width` frames from n over the energy of the `width` frames before n."""
    sums = [0.0]
    for v in x:
        sums.append(sums[-1] + v * v)
    floor = 0.01 * sums[-1] / len(x) * width
    return lambda n: (sums[n + width] - sums[n]) / (sums[n] - sums[n - width] + floor)


def check_kicks(name, midi, tempo, drums_wav):
    rate, x = read_wav_mono(drums_wav)
    score = onset_score(x, rate // 1000)
    window = rate // 1000  # one millisecond either side
    search = 5 * window  # where a kick's onset is looked for around its note-on
    drums = next(t for t in midi.tracks if t.name == "Drums")
    kicks = [start for start, _, key, _ in notes_of(drums, tempo) if key in KICK_KEYS]
    check(len(kicks) >= 24, f"{name}: only {len(kicks)} kicks")

    def onset(f):
        """The frame near f where the drum stem's energy rises most steeply."""
        return max(range(f - search, f + search + 1), key=score)

    def off(at, shift=0.0):
        f = round((at + shift) * rate)
        return abs(onset(f) - f) > window

    late = [round(at, 4) for at in kicks if off(at)]
    check(not late, f"{name}: no kick onset within 1 ms of the note-ons at {late} s")
    # The check tells times apart: 3 ms away from the note-ons most kicks are not found.
    for shift in (-0.003, 0.003):
        found = sum(not off(at, shift) for at in kicks)
        check(found < len(kicks) / 4, f"{name}: {found} of {len(kicks)} kicks found {shift} s off")


def check_bass_pitch(name, midi, tempo, bass_wav, pitch_tool, work_dir):
    rate, x = read_wav_mono(bass_wav)
    bass = next(t for t in midi.tracks if t.name == "Bass: Bass")
    notes = notes_of(bass, tempo)
    # Notes long enough to measure, with no other bass note sounding meanwhile.
    alone = [n for i, n in enumerate(notes) if n[1] - n[0] >= 0.35 and
             all(o[1] <= n[0] or o[0] >= n[1] for j, o in enumerate(notes) if j != i)]
    check(len(alone) >= 3, f"{name}: only {len(alone)} measurable bass notes")
    for start, end, key, _ in alone[:4]:
        segment = x[round(start * rate):round(end * rate)]
        peak = max(abs(v) for v in segment) or 1.0
        path = os.path.join(work_dir, f"{name}-bass-{key}-{start:.3f}.wav")
        with wave.open(path, "wb") as out:
            out.setnchannels(1)
            out.setsampwidth(2)
            out.setframerate(rate)
            out.writeframes(array.array("h", (round(v / peak * 30000) for v in segment)).tobytes())
        measured = float(run(pitch_tool, path, str(key)))
        check(abs(measured - key) < 0.5,
              f"{name}: bass note {key} at {start:.3f} s sounds at {measured:.2f}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--daxen-ku", required=True)
    parser.add_argument("--pitch", required=True)
    args = parser.parse_args()
    beats = [("soul", 1, True, True), ("stadium", 7, True, False), ("orchestra", 7, False, True)]
    with tempfile.TemporaryDirectory(prefix="daxen-midi-") as work_dir:
        for sound, beat, kicks, bass in beats:
            name = f"{sound}-{beat}"
            mid = os.path.join(work_dir, name + ".mid")
            wav = os.path.join(work_dir, name + ".wav")
            common = ["--sound", sound, "--beat", str(beat), "--rate", str(RATE)]
            title = run(args.daxen_ku, "midi", *common, "--out", mid).strip()
            check(title == run(args.daxen_ku, "render", *common, "--stems", "--out", wav).strip(),
                  f"{name}: midi and render print different titles")
            midi = mido.MidiFile(mid)
            check_structure(name, midi, title)
            tempo = next(m.tempo for m in midi.tracks[0] if m.type == "set_tempo")
            if kicks:
                check_kicks(name, midi, tempo, os.path.join(work_dir, name + "-drums.wav"))
            if bass:
                check_bass_pitch(name, midi, tempo, os.path.join(work_dir, name + "-bass.wav"),
                                 args.pitch, work_dir)
    for failure in failures:
        print("FAIL:", failure)
    print(f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
