// The seven choices of the Sound parameter, in index order.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace daxen {

struct SoundStyle {
    std::string_view id;    // persisted in the state ("soul")
    std::string_view name;  // shown to the user ("Soul School")
};

inline constexpr std::array<SoundStyle, 7> kSoundStyles{{
    {"soul", "Soul School"},
    {"orchestra", "Orchestra"},
    {"stadium", "Stadium"},
    {"cold", "Cold 808"},
    {"maximal", "Maximal"},
    {"industrial", "Industrial"},
    {"gospel", "Gospel"},
}};

inline std::optional<std::size_t> sound_index_of_id(std::string_view id) {
    for (std::size_t i = 0; i < kSoundStyles.size(); ++i) {
        if (kSoundStyles[i].id == id) return i;
    }
    return std::nullopt;
}

}  // namespace daxen
