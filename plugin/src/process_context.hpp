// What one render-loop call receives: output buses, transport, note events, posting.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "beat_request.hpp"

namespace daxen {

// One output bus: `channel_count` pointers to `frames` samples each. A bus the host did not
// connect has no channels.
struct AudioBus {
    float* const* channels = nullptr;
    std::uint32_t channel_count = 0;
};

// The block's transport as the host layer reports it.
struct Transport {
    bool playing = false;
    std::optional<double> tempo;  // BPM
    std::optional<std::int64_t> position_samples;
    std::optional<double> position_seconds;
    std::optional<double> position_beats;  // quarter notes
    float sample_rate = 44100.0f;
};

enum class NoteEventKind : std::uint8_t { note_on, note_off, other };

// Only the kind matters to the render loop; the rest is carried for completeness.
struct NoteEvent {
    NoteEventKind kind = NoteEventKind::other;
    std::uint32_t timing = 0;  // sample index within the block
    std::int16_t channel = 0;
    std::int16_t key = 0;
    float velocity = 0.0f;
};

// Posts a build key to the worker without waiting or allocating; false when refused.
struct BeatPoster {
    bool (*post)(void* context, const BeatRequest& request) noexcept = nullptr;
    void* context = nullptr;

    bool operator()(const BeatRequest& request) const noexcept {
        return post != nullptr && post(context, request);
    }
};

struct ProcessContext {
    Transport transport;
    std::span<const NoteEvent> notes;  // in order
    BeatPoster poster;
};

// The render loop always asks to be called again, even while silent.
enum class ProcessStatus : std::uint8_t { keep_alive };

}  // namespace daxen
