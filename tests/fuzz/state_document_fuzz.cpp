// Fuzz target: a saved-state document loaded into a set of parameters as the hosts' loads do.
// A refused document changes nothing; an accepted one leaves every parameter in its range,
// and saving, loading and saving again gives the same document.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "beat_params.hpp"
#include "fuzz_check.hpp"
#include "state/state_document.hpp"

namespace {

using daxen::BeatParams;
using daxen::kParamCount;

bool load(BeatParams& params, std::string_view text) {
    const auto values = daxen::state::read_state_document(text, params);
    if (!values) return false;
    for (const auto& value : *values) {
        DAXEN_FUZZ_CHECK(value.index < kParamCount);
        DAXEN_FUZZ_CHECK(std::isfinite(value.plain));
        params.at(value.index).set_plain(value.plain);
    }
    return true;
}

void check_ranges(const BeatParams& params) {
    for (std::size_t i = 0; i < kParamCount; ++i) {
        const auto& param = params.at(i);
        DAXEN_FUZZ_CHECK(std::isfinite(param.plain()));
        DAXEN_FUZZ_CHECK(param.plain() >= param.min() && param.plain() <= param.max());
        DAXEN_FUZZ_CHECK(param.normalized() >= 0.0f && param.normalized() <= 1.0f);
        if (param.stepped()) DAXEN_FUZZ_CHECK(param.plain() == std::round(param.plain()));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    BeatParams params;
    // A non-default starting point, so that a refused load that reset anything would show.
    params.beat.set_plain(4242.0f);
    params.music.set_plain(0.5f);
    const std::string before = daxen::state::write_state_document(params);

    if (!load(params, text)) {
        DAXEN_FUZZ_CHECK(daxen::state::write_state_document(params) == before);
        return 0;
    }
    check_ranges(params);
    const std::string saved = daxen::state::write_state_document(params);
    BeatParams again;
    DAXEN_FUZZ_CHECK(load(again, saved));
    check_ranges(again);
    DAXEN_FUZZ_CHECK(daxen::state::write_state_document(again) == saved);
    return 0;
}
