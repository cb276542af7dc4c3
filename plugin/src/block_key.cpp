// What a block derives from its transport and parameters: host position and build key.
#include "block_key.hpp"

#include <limits>

#include "numeric.hpp"

namespace daxen {

// Turns transport and parameter readings into a sample position, a build key and an offset inside
// a loop; the functions keep no state of their own between calls. Position sources are tried in a
// fixed order, so a sample position wins even when seconds or beats are also present.
std::optional<std::int64_t> host_position(const Transport& transport) {
    const auto rate = static_cast<double>(transport.sample_rate);
    if (transport.position_samples) return *transport.position_samples;
    if (transport.position_seconds) return round_to_i64(*transport.position_seconds * rate);
    if (transport.tempo && transport.position_beats) {
        return round_to_i64(((*transport.position_beats / *transport.tempo) * 60.0) * rate);
    }
    return std::nullopt;
}

BeatRequest build_key(const BeatParams& params, const Transport& transport, float sample_rate) {
    const std::int32_t choice = params.sound.modulated_int();
    BeatRequest key;
    // Choices outside 1 to 6 become 0 before the cast, so -1 cannot wrap to a huge index.
    key.sound_index = (choice >= 1 && choice <= 6) ? static_cast<std::uint64_t>(choice) : 0;
    key.beat_number = params.beat.modulated_int();
    key.tempo = transport.tempo ? static_cast<float>(*transport.tempo) : 0.0f;
    key.sample_rate = sample_rate;
    return key;
}

std::uint64_t loop_position(std::int64_t position, std::uint64_t frames) {
    if (frames > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        // Every position fits in one loop; a negative one counts back from its end.
        if (position >= 0) return static_cast<std::uint64_t>(position);
        // Adding 1 before negating keeps the lowest int64 from overflowing; position -1 gives
        // frames - 1.
        return frames - (static_cast<std::uint64_t>(-(position + 1)) + 1);
    }
    const auto length = static_cast<std::int64_t>(frames);
    std::int64_t r = position % length;
    // The remainder takes the sign of position: -3 with length 10 gives -3, moved here to 7.
    if (r < 0) r += length;
    return static_cast<std::uint64_t>(r);
}

}  // namespace daxen
