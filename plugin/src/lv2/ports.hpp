// The LV2 port layout: index, symbol and role of every port, shared by the code and the bundle's
// description.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "beat.hpp"
#include "beat_params.hpp"

namespace daxen::lv2 {

// Port 0 carries MIDI and the host's time position. Ports 1 to 10 are the audio outputs: the
// mix, then each stem, left before right. Then one control input per parameter in listing
// order, and last the host's free-wheeling flag.
inline constexpr std::uint32_t kEventsPort = 0;
inline constexpr std::uint32_t kFirstAudioPort = 1;
inline constexpr std::uint32_t kOutputPairs = 1 + kBeatStemCount;
inline constexpr std::uint32_t kFirstControlPort = kFirstAudioPort + 2 * kOutputPairs;
inline constexpr std::uint32_t kFreeWheelPort = kFirstControlPort + kParamCount;
inline constexpr std::uint32_t kPortCount = kFreeWheelPort + 1;

// Symbols of the output pairs (the port groups), in port order: mix, then the stems.
inline constexpr std::array<std::string_view, kOutputPairs> kOutputSymbols{"mix", "drums", "bass",
                                                                           "music", "voice"};

constexpr std::uint32_t audio_port(std::uint32_t pair, std::uint32_t channel) {
    return kFirstAudioPort + 2 * pair + channel;
}

constexpr std::uint32_t control_port(std::size_t param_index) {
    return kFirstControlPort + static_cast<std::uint32_t>(param_index);
}

// The sample rates the plug-in accepts, as the offline renderer does.
inline constexpr double kMinSampleRate = 8000.0;
inline constexpr double kMaxSampleRate = 384000.0;

}  // namespace daxen::lv2
