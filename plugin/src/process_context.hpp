// What one render-loop call receives: output buses, transport, note events, posting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <type_traits>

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

// The render loop uses the kind and the timing; the rest is carried for completeness.
struct NoteEvent {
    NoteEventKind kind = NoteEventKind::other;
    std::uint32_t timing = 0;  // sample index within the block
    std::int16_t channel = 0;
    std::int16_t key = 0;
    float velocity = 0.0f;
};

// The note events of one block, in time order: either a list of them, or a host layer's own
// event list read entry by entry through a function, so that any number of events reaches
// the render loop without being copied or stored.
class NoteEvents {
  public:
    // Fills `out` with entry `index` of `source`; false when that entry is no note event.
    // Called on the audio thread; must not wait, allocate or throw.
    using Reader = bool (*)(const void* source, std::size_t index, NoteEvent& out) noexcept;

    NoteEvents() = default;
    // Implicit, so that a span or vector of events can be passed where the events are wanted.
    template <class List>
    requires std::is_convertible_v<const List&, std::span<const NoteEvent>> NoteEvents(
        const List& list)
        : list_(list), count_(list_.size()) {}
    NoteEvents(Reader reader, const void* source, std::size_t count)
        : reader_(reader), source_(source), count_(count) {}

    std::size_t size() const { return count_; }
    bool get(std::size_t index, NoteEvent& out) const noexcept {
        if (index >= count_) return false;
        if (reader_ != nullptr) return reader_(source_, index, out);
        out = list_[index];
        return true;
    }

  private:
    std::span<const NoteEvent> list_;
    Reader reader_ = nullptr;
    const void* source_ = nullptr;
    std::size_t count_ = 0;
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
    NoteEvents notes;  // in time order
    BeatPoster poster;
};

// The render loop always asks to be called again, even while silent.
enum class ProcessStatus : std::uint8_t { keep_alive };

}  // namespace daxen
