// Fuzz target: typed entry for each of the six parameters (the gain, integer and sound
// parsers). An accepted text gives a value inside the range whose own text is accepted again
// and names the same value.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "beat_params.hpp"
#include "fuzz_check.hpp"
#include "param_text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // The raw parsers do not clamp (a gain may be infinite), but never give a NaN.
    if (const auto gain = daxen::parse_gain(text)) {
        DAXEN_FUZZ_CHECK(!std::isnan(*gain) && *gain >= 0.0f);
    }
    if (const auto sound = daxen::parse_sound(text)) {
        DAXEN_FUZZ_CHECK(daxen::parse_sound(daxen::sound_text(*sound)) == sound);
    }
    if (const auto integer = daxen::parse_integer(text)) {
        DAXEN_FUZZ_CHECK(daxen::parse_integer(daxen::integer_text(*integer)) == integer);
    }

    static const daxen::BeatParams params;
    for (std::size_t i = 0; i < daxen::kParamCount; ++i) {
        const auto& param = params.at(i);
        const auto plain = param.parse(text);
        if (!plain) continue;
        DAXEN_FUZZ_CHECK(std::isfinite(*plain));
        DAXEN_FUZZ_CHECK(*plain >= param.min() && *plain <= param.max());
        for (const bool with_unit : {true, false}) {
            const std::string shown = param.text(*plain, with_unit);
            const auto again = param.parse(shown);
            DAXEN_FUZZ_CHECK(again.has_value());
            if (param.stepped()) {
                DAXEN_FUZZ_CHECK(*again == *plain);
            } else {
                // Gain texts are rounded to 0.1 dB: the text read back shows the same. The one
                // exception is "-100.0", shown for gains just above the silence threshold: typed
                // in it means silence, as every entry of -100 dB and below does.
                const bool silence_edge = shown.rfind("-100.0", 0) == 0;
                DAXEN_FUZZ_CHECK(param.text(*again, with_unit) == shown ||
                                 (silence_edge && *again == 0.0f));
            }
        }
    }
    return 0;
}
