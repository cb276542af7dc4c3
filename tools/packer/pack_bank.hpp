// Turning the listed recordings into a packed stream and its manifest, and checking them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "pack_list.hpp"

namespace daxen {

struct PackedBank {
    std::vector<std::int32_t> samples;  // all recordings, concatenated in list order
    std::vector<std::uint8_t> packed;
    std::string manifest;  // "name pitch start length" lines joined by LF, no final LF
};

// Reads every recording (see read_recording) and packs them in list order.
PackedBank pack_recordings(std::span<const ListedRecording> recordings);

// Decodes `packed` and parses `manifest` the way the plug-in does, and throws
// std::runtime_error unless every sample equals `samples` and the manifest yields exactly
// one entry per recording, contiguous and in order.
void verify_packed_bank(std::span<const std::uint8_t> packed, const std::string& manifest,
                        std::span<const std::int32_t> samples,
                        std::span<const ListedRecording> recordings);

}  // namespace daxen
