// Builds the fixture bank in code, so engine tests do not depend on the committed recordings.
#include "fixture_bank.hpp"

#include <cmath>
#include <initializer_list>
#include <numbers>
#include <string>

namespace daxen::test {

namespace {

// Synthesises the tones into one shared sample vector, with an entry per tone recording its name,
// start, length and pitch. The full bank is built once, and the filtered banks are copies of it
// that lose entries but keep all samples, so the remaining start offsets stay valid.
constexpr std::uint64_t kToneFrames = 1600;

void add_tone(Bank& bank, std::string_view name, float pitch) {
    // Pitches count semitones with 69 at 440 Hz, so 57 gives 220 Hz.
    const double hz = pitch > 0.0f ? 440.0 * std::exp2((pitch - 69.0) / 12.0) : 200.0;
    const std::uint64_t start = bank.samples.size();
    for (std::uint64_t i = 0; i < kToneFrames; ++i) {
        const double t = static_cast<double>(i) / bank.rate;
        // The quarter-turn offset starts the sine at its peak, making the first sample 0.8 instead
        // of zero.
        const double phase = 2.0 * std::numbers::pi * hz * t + std::numbers::pi / 2.0;
        bank.samples.push_back(static_cast<float>(0.8 * std::exp(-t * 30.0) * std::sin(phase)));
    }
    bank.entries.push_back({std::string(name), start, kToneFrames, pitch});
}

void add(Bank& bank, std::string_view name, std::initializer_list<float> pitches) {
    for (const float p : pitches) add_tone(bank, name, p);
}

Bank build() {
    Bank bank;
    add(bank, "piano", {36, 48, 60, 72});
    add(bank, "organ", {42, 54, 60});
    add(bank, "vln", {55, 66, 76});
    add(bank, "cel", {36, 47, 57});
    add(bank, "vsp", {55, 66, 76});
    add(bank, "harp", {48, 62, 76});
    add(bank, "tpt", {53, 63, 74});
    add(bank, "tbn", {39, 50, 60});
    add(bank, "bass", {28, 34});
    // Repeated pitches are kept as separate entries under one name.
    add(bank, "kick", {0, 0});
    add(bank, "snare", {0, 0});
    add(bank, "boom", {0});
    add(bank, "timp", {41.6f, 34.5f, 37.3f});
    add(bank, "hat", {0});
    add(bank, "ohat", {0});
    add(bank, "crash", {0});
    add(bank, "tamb", {0});
    add(bank, "shk", {0});
    add(bank, "anvil", {0});
    add(bank, "brake", {0});
    add(bank, "chop", {64, 64, 64, 64, 64, 64, 64, 64, 64});
    add(bank, "ooh", {59, 64});
    return bank;
}

}  // namespace

const Bank& fixture_bank() {
    static const Bank bank = build();
    return bank;
}

Bank fixture_bank_without(std::string_view name) {
    Bank bank = fixture_bank();
    // Filters a copy, leaving the shared bank untouched; a name that matches nothing removes
    // nothing.
    std::erase_if(bank.entries, [&](const SampleEntry& e) { return e.name == name; });
    return bank;
}

Bank fixture_bank_only(std::initializer_list<std::string_view> names) {
    Bank bank = fixture_bank();
    // An entry survives if it matches any listed name, so an empty list leaves no entries.
    std::erase_if(bank.entries, [&](const SampleEntry& e) {
        for (const std::string_view n : names) {
            if (e.name == n) return false;
        }
        return true;
    });
    return bank;
}

}  // namespace daxen::test
