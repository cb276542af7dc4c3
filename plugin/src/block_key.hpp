// What a block derives from its transport and parameters: host position and build key.
#pragma once

#include <cstdint>
#include <optional>

#include "beat_params.hpp"
#include "beat_request.hpp"
#include "process_context.hpp"

namespace daxen {

// The host position in samples: the sample position if given, else seconds * rate, else
// (beats / tempo) * 60 * rate, at the transport's rate; rounded half away from zero and
// saturated. None when the host gives none of these.
std::optional<std::int64_t> host_position(const Transport& transport);

// The key the current parameters, host tempo and plug-in sample rate ask for. Reads the
// unsmoothed parameter values, moved by any modulation.
BeatRequest build_key(const BeatParams& params, const Transport& transport, float sample_rate);

// `position` modulo `frames` as the non-negative remainder; frames must be at least 1.
std::uint64_t loop_position(std::int64_t position, std::uint64_t frames);

}  // namespace daxen
