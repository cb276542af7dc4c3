// The six parameters of the plug-in, in listing order.
#include "beat_params.hpp"

#include <string>

#include "sound_style.hpp"

namespace daxen {

Param gain_param(std::string_view name) {
    std::string id(name);
    // Only A to Z change, whatever the locale: "Drums" gives the id "drums", while the name keeps
    // its capital.
    for (char& c : id) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return Param(id, name, ParamKind::gain, 0.0f, kMaxGain, 1.0f, " dB");
}

// A choice value is a position in kSoundStyles, so its range ends at size - 1.
BeatParams::BeatParams()
    : sound("sound", "Sound", ParamKind::choice, 0.0f, static_cast<float>(kSoundStyles.size() - 1),
            0.0f, ""),
      beat("beat", "Beat number", ParamKind::integer, 1.0f, 9999.0f, 1.0f, ""),
      drums(gain_param("Drums")),
      bass(gain_param("Bass")),
      music(gain_param("Music")),
      voice(gain_param("Voice")) {}

Param& BeatParams::at(std::size_t index) {
    // The cast to const selects the other overload; without it this would call itself forever.
    // Casting const away again is allowed because this overload runs on a non-const object.
    return const_cast<Param&>(static_cast<const BeatParams&>(*this).at(index));
}

const Param& BeatParams::at(std::size_t index) const {
    switch (index) {
        case 0:
            return sound;
        case 1:
            return beat;
        case 2:
            return drums;
        case 3:
            return bass;
        case 4:
            return music;
        // There is no range check: 5 and anything above give voice, so callers must stay below
        // kParamCount.
        default:
            return voice;
    }
}

Param* BeatParams::find(std::string_view id) {
    for (std::size_t i = 0; i < kParamCount; ++i) {
        if (at(i).id() == id) return &at(i);
    }
    return nullptr;
}

void BeatParams::jump_smoothers() {
    for (std::size_t i = 0; i < kParamCount; ++i) at(i).jump_smoother();
}

}  // namespace daxen
