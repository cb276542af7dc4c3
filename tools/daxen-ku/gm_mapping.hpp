// The bank's instruments in General MIDI terms: drum keys on channel 10, programs elsewhere.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace daxen::cli {

struct GmDrum {
    std::string_view instrument;  // the bank's name
    unsigned char key;            // General MIDI percussion key
    std::string_view key_name;
};

struct GmInstrument {
    std::string_view instrument;  // the bank's name, or "synth" / "808" for the synth voices
    unsigned char program;        // General MIDI program, 0-based (0 = Acoustic Grand Piano)
    std::string_view name;        // used in the track name
};

// The drum instruments of the bank and their keys; empty for a pitched instrument.
std::optional<GmDrum> gm_drum(std::string_view instrument);

// The program closest to a pitched instrument; the saw synth is a synth bass on the Bass stem
// and a sawtooth lead elsewhere. Instruments not in the table get the piano.
GmInstrument gm_instrument(std::string_view instrument, std::size_t stem);

}  // namespace daxen::cli
