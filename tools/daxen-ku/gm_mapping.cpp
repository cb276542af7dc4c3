// The tables from bank instruments to General MIDI percussion keys and programs.
#include "gm_mapping.hpp"

#include <array>

#include "score/score.hpp"

namespace daxen::cli {

namespace {

// Translates the bank's instrument names into General MIDI numbers by searching two small tables.
// gm_drum returns nothing for a name outside the drum table, which lets a caller tell drums from
// pitched instruments, while gm_instrument gives an answer for any name.
constexpr std::array<GmDrum, 10> kDrums = {{
    {"kick", 36, "Bass Drum 1"},
    {"boom", 35, "Acoustic Bass Drum"},
    {"snare", 38, "Acoustic Snare"},
    {"hat", 42, "Closed Hi-Hat"},
    {"ohat", 46, "Open Hi-Hat"},
    {"crash", 49, "Crash Cymbal 1"},
    {"tamb", 54, "Tambourine"},
    {"shk", 70, "Maracas"},
    {"brake", 56, "Cowbell"},
    {"anvil", 53, "Ride Bell"},
}};

constexpr std::array<GmInstrument, 14> kInstruments = {{
    {"piano", 0, "Piano"},
    {"organ", 17, "Organ"},
    {"vln", 48, "Strings"},
    {"cel", 42, "Cellos"},
    {"vsp", 45, "Pizzicato strings"},
    {"harp", 46, "Harp"},
    {"tpt", 56, "Trumpets"},
    {"tbn", 57, "Trombones"},
    {"timp", 47, "Timpani"},
    {"bass", 33, "Bass"},
    {"ooh", 53, "Choir"},
    {"chop", 54, "Vocal chops"},
    {"808", 38, "808 bass"},
    {"synth", 81, "Saw synth"},
}};

// Kept out of the table because it shares the name "synth" with the saw entry, and a search by
// name alone would only ever reach the first of the two.
constexpr GmInstrument kSynthBass = {"synth", 38, "Synth bass"};

}  // namespace

std::optional<GmDrum> gm_drum(std::string_view instrument) {
    for (const GmDrum& drum : kDrums) {
        if (drum.instrument == instrument) return drum;
    }
    return std::nullopt;
}

GmInstrument gm_instrument(std::string_view instrument, std::size_t stem) {
    // This test must come before the search, which would give the Bass stem the saw synth's
    // program 81 instead of 38.
    if (instrument == "synth" && stem == kBass) return kSynthBass;
    for (const GmInstrument& entry : kInstruments) {
        if (entry.instrument == instrument) return entry;
    }
    // An unknown instrument keeps its own name for the track. Both views then point at the
    // caller's text, which must outlive the result.
    return {instrument, 0, instrument};
}

}  // namespace daxen::cli
