// The settings of the stem chain: per-style tone, loudness targets and ducking, and its constants.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "score/score.hpp"

namespace daxen {

// Loudness blocks are counted in values (both channels together), whatever the sample rate.
inline constexpr std::size_t kLoudnessBlock = 8820;
// Blocks at or below -50 dB do not count towards the level.
inline constexpr double kLoudnessGate = 1e-5;
inline constexpr float kDuckSeconds = 0.14f;
inline constexpr float kFadeSeconds = 0.004f;
inline constexpr float kReturnLowCut = 220.0f;
inline constexpr float kReturnHighCut = 9000.0f;
inline constexpr float kReturnLevel = 0.8f;
inline constexpr float kWidthOffset = 0.6f;

struct Tone {
    float low_cut;
    float high_cut;
    float drive;  // 0: no saturation
};

struct ChainSettings {
    std::array<Tone, kStemCount> tone;
    std::array<float, kStemCount> loudness_db;
    float duck_depth;
};

inline ChainSettings chain_settings(std::string_view id) {
    const bool soul = id == "soul";
    const bool industrial = id == "industrial";
    const bool maximal = id == "maximal";

    ChainSettings c{};
    c.tone[kDrums] = {28.0f, soul ? 12000.0f : 18000.0f,
                      soul         ? 2.0f
                      : maximal    ? 2.4f
                      : industrial ? 4.0f
                                   : 1.5f};
    c.tone[kBass] = {26.0f, 5000.0f, industrial ? 3.0f : 1.6f};
    c.tone[kMusic] = industrial ? Tone{40.0f, 16000.0f, 5.0f}
                     : soul     ? Tone{130.0f, 7000.0f, 0.0f}
                                : Tone{130.0f, 16000.0f, 0.0f};
    c.tone[kVoice] = {170.0f, 14000.0f, soul || industrial ? 1.8f : 0.0f};

    if (soul) {
        c.loudness_db = {-16.5f, -19.5f, -23.0f, -19.5f};
    } else if (id == "orchestra") {
        c.loudness_db = {-17.0f, -20.0f, -20.0f, -24.0f};
    } else if (id == "stadium") {
        c.loudness_db = {-17.0f, -19.0f, -20.0f, -24.0f};
    } else if (id == "cold") {
        c.loudness_db = {-21.0f, -16.5f, -23.0f, -23.0f};
    } else if (maximal) {
        c.loudness_db = {-16.0f, -19.0f, -20.0f, -22.0f};
    } else if (industrial) {
        c.loudness_db = {-16.5f, -17.5f, -20.0f, -21.0f};
    } else {
        c.loudness_db = {-18.5f, -19.5f, -20.5f, -20.5f};  // "gospel" and any other id
    }

    if (id == "stadium") {
        c.duck_depth = 0.5f;
    } else if (soul || industrial || maximal || id == "orchestra") {
        c.duck_depth = 0.3f;
    } else {
        c.duck_depth = 0.2f;  // "cold", "gospel" and any other id
    }
    return c;
}

}  // namespace daxen
