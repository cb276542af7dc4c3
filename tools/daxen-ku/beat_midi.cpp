// Turns the Score's musical facts into MIDI tracks: grouping into parts, channels, notes.
#include "beat_midi.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>

#include "compose/arrangement.hpp"
#include "gm_mapping.hpp"
#include "smf_writer.hpp"

namespace daxen::cli {

namespace {

// Builds a MIDI file from a composed beat. A first track carries name, tempo, meter, key and
// section markers; the score's events are then grouped into parts by stem and instrument, and each
// part becomes a track of its own. Times turn from beats into ticks during grouping and are held
// within the fixed length, so all tracks end on the same tick. Overlaps are resolved per part,
// just before its notes are written.
constexpr std::uint32_t kBarTicks = 4 * kTicksPerQuarter;
constexpr std::uint32_t kEndTick = kBars * kBarTicks;
constexpr unsigned char kDrumChannel = 9;  // channel 10 as musicians count

// A marker position, with bars counted from 0: bar 4 starts after four full bars.
struct Section {
    std::uint32_t bar;
    const char* name;
};
constexpr std::array<Section, 5> kSections = {
    {{0, "intro"}, {4, "verse"}, {12, "hook"}, {20, "bridge"}, {22, "outro"}}};

// Indexed by stem number, so the order must follow the numbering of the stems.
constexpr std::array<std::string_view, kStemCount> kStemNames = {"Drums", "Bass", "Music", "Voice"};

// Sharps (positive) or flats (negative) of each minor key, by tonic pitch class, spelled as
// the titles spell the tonic: Eb minor has six flats, Ab minor seven.
constexpr std::array<signed char, 12> kMinorKeySignatures = {-3, 4,  -1, -6, 1,  -4,
                                                             3,  -2, -7, 0,  -5, 2};

// Times are in ticks. A note lasts at least one tick: parts_of builds it so, and without_overlaps
// keeps it so.
struct Note {
    std::uint32_t on;
    std::uint32_t off;
    unsigned char key;
    unsigned char velocity;
};

// One future track. The program is used only when drums is false.
struct Part {
    std::string name;
    bool drums = false;
    unsigned char program = 0;
    std::vector<Note> notes;
};

// Rounds to the nearest tick and holds the result between 0 and kEndTick. The cap is applied while
// the value is still a double, so a huge beat count cannot overflow the cast.
std::uint32_t beats_to_ticks(double beats) {
    const double ticks = std::round(beats * kTicksPerQuarter);
    return ticks <= 0.0 ? 0u : static_cast<std::uint32_t>(std::min<double>(ticks, kEndTick));
}

// The square root lifts soft notes: a gain of 0.25 gives 127 * 0.5 = 63.5, so 64. The lowest
// result is 1, because MIDI reads a note-on with velocity 0 as a note-off.
unsigned char velocity_of(float gain) {
    const double v = std::round(127.0 * std::sqrt(std::max(0.0, static_cast<double>(gain))));
    return static_cast<unsigned char>(std::clamp(v, 1.0, 127.0));
}

unsigned char key_of(float note) {
    return static_cast<unsigned char>(std::clamp(std::lround(note), 0L, 127L));
}

// Notes on one key never overlap: a note struck again at the same tick is one note (the
// louder and longer), and a note still sounding when its key is struck again ends there.
std::vector<Note> without_overlaps(std::vector<Note> notes) {
    // Sorting by key, then start, puts notes that can collide next to each other, so comparing
    // with the last one kept is enough. The result stays in key order, not in time order.
    std::stable_sort(notes.begin(), notes.end(), [](const Note& a, const Note& b) {
        return a.key != b.key ? a.key < b.key : a.on < b.on;
    });
    std::vector<Note> out;
    for (const Note& n : notes) {
        if (!out.empty() && out.back().key == n.key && out.back().on == n.on) {
            out.back().off = std::max(out.back().off, n.off);
            out.back().velocity = std::max(out.back().velocity, n.velocity);
            continue;
        }
        // On one key, 0 to 100 followed by 50 to 80 becomes 0 to 50 and 50 to 80. Equal starts
        // were merged above, so the shortened note keeps some length.
        if (!out.empty() && out.back().key == n.key && out.back().off > n.on) {
            out.back().off = n.on;
        }
        out.push_back(n);
    }
    return out;
}

// The parts in stem order, each stem's in order of first appearance.
std::vector<Part> parts_of(const Score& score) {
    std::vector<Part> parts;
    std::map<std::string, std::size_t> index;
    for (std::size_t stem = 0; stem < kStemCount; ++stem) {
        for (const ScoreEvent& e : score.events) {
            if (e.stem != stem) continue;
            const auto drum = gm_drum(e.facts.instrument);
            const bool kit = drum && stem == kDrums;
            // All drum sounds of the drum stem share one part. A drum sound in another stem gets
            // its own part under its instrument name, and the stem number in the id keeps equal
            // instruments of different stems apart.
            const std::string id =
                std::to_string(stem) + (kit ? std::string("kit") : e.facts.instrument);
            // The stored value is the index the new part will have once pushed; for a known id the
            // old index comes back.
            auto [at, added] = index.try_emplace(id, parts.size());
            if (added) {
                Part part;
                // True for a drum sound in any stem, since its key only means that drum on the
                // drum channel.
                part.drums = drum.has_value();
                if (kit) {
                    part.name = "Drums";
                } else if (drum) {
                    part.name = std::string(kStemNames[stem]) + ": " + std::string(drum->key_name);
                } else {
                    const GmInstrument gm = gm_instrument(e.facts.instrument, stem);
                    part.name = std::string(kStemNames[stem]) + ": " + std::string(gm.name);
                    part.program = gm.program;
                }
                parts.push_back(std::move(part));
            }
            const std::uint32_t on = beats_to_ticks(e.facts.start_beats);
            // Times are capped at kEndTick, so this drops events starting at or past the end.
            // Their part already exists and may stay without notes.
            if (on >= kEndTick) continue;
            // Even a zero-length event sounds for one tick; as the start lies before kEndTick, the
            // cap below cannot undo that.
            const std::uint32_t off =
                std::max(on + 1, beats_to_ticks(e.facts.start_beats + e.facts.length_beats));
            const unsigned char key = drum ? drum->key : key_of(e.facts.note);
            parts[at->second].notes.push_back(
                Note{on, std::min(off, kEndTick), key, velocity_of(e.facts.velocity)});
        }
    }
    return parts;
}

SmfTrack tempo_track(const ComposedBeat& beat, std::string_view name) {
    SmfTrack track;
    track.end_tick = kEndTick;
    track.meta(0, 0x03, name);
    // MIDI states tempo as microseconds per quarter: 120 beats per minute gives 500000, sent as
    // the bytes 07 A1 20, high byte first.
    const auto micros = static_cast<std::uint32_t>(
        std::lround(60'000'000.0 / static_cast<double>(beat.plan.tempo)));
    const char tempo[3] = {static_cast<char>(micros >> 16), static_cast<char>(micros >> 8),
                           static_cast<char>(micros)};
    track.meta(0, 0x51, std::string_view(tempo, 3));
    // 4/4, a click every quarter (24 clocks), eight 32nds per quarter.
    const char time_signature[4] = {4, 2, 24, 8};
    track.meta(0, 0x58, std::string_view(time_signature, 4));
    // A transpose of 0 means E, pitch class 4. The second modulo handles negative results: -5
    // gives -1, then 11, which is B. The table index thus stays within 0 to 11.
    const std::size_t tonic = static_cast<std::size_t>(((beat.plan.transpose + 4) % 12 + 12) % 12);
    // The second byte, 1, marks the key as minor.
    const char key_signature[2] = {static_cast<char>(kMinorKeySignatures[tonic]), 1};
    track.meta(0, 0x59, std::string_view(key_signature, 2));
    for (const Section& section : kSections)
        track.meta(section.bar * kBarTicks, 0x06, section.name);
    return track;
}

}  // namespace

std::vector<unsigned char> beat_midi(const ComposedBeat& beat, std::string_view name) {
    // Tempo and meter go first, where a multi-track MIDI file is expected to keep them.
    std::vector<SmfTrack> tracks = {tempo_track(beat, name)};
    unsigned char next_channel = 0;
    for (Part& part : parts_of(beat.score)) {
        // Drum parts all share this channel and use up none of the melodic ones.
        unsigned char channel = kDrumChannel;
        if (!part.drums) {
            // Fifteen melodic channels; should a beat ever have more parts, they share.
            channel = next_channel;
            // The sequence runs 0 to 8, then 10 to 15, then back to 0, stepping over the drum
            // channel.
            next_channel = static_cast<unsigned char>((next_channel + 1) % 16);
            if (next_channel == kDrumChannel) ++next_channel;
        }
        SmfTrack track;
        track.end_tick = kEndTick;
        track.meta(0, 0x03, part.name);
        // The high half of a status byte is the message (C0 program, 90 note on, 80 note off), the
        // low half the channel.
        if (!part.drums) track.channel(0, static_cast<unsigned char>(0xC0 | channel), part.program);
        for (const Note& n : without_overlaps(std::move(part.notes))) {
            track.channel(n.on, static_cast<unsigned char>(0x90 | channel), n.key, n.velocity);
            track.channel(n.off, static_cast<unsigned char>(0x80 | channel), n.key, 0);
        }
        tracks.push_back(std::move(track));
    }
    return smf_bytes(tracks, kTicksPerQuarter);
}

}  // namespace daxen::cli
