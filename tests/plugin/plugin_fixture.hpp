// Test helpers: host-side block buffers, a recording poster and synthetic beats.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "beat_plugin.hpp"

namespace daxen::test {

// Stem k scales frame f by kStemScale[k]: left (f + 1) * scale, right the negative. Sums stay
// exact integers, so a sample tells which frame was played.
inline constexpr std::array<float, 4> kStemScale{1.0f, 2.0f, 4.0f, 8.0f};
inline constexpr float kMixScale = 15.0f;

inline BeatContent synthetic_content(std::uint64_t frames) {
    BeatContent content;
    content.frames = frames;
    for (std::size_t k = 0; k < 4; ++k) {
        content.stems[k].resize(2 * frames);
        for (std::uint64_t f = 0; f < frames; ++f) {
            content.stems[k][2 * f] = static_cast<float>(f + 1) * kStemScale[k];
            content.stems[k][2 * f + 1] = -static_cast<float>(f + 1) * kStemScale[k];
        }
    }
    return content;
}

inline std::unique_ptr<Beat> synthetic_beat(const BeatRequest& request, std::uint64_t frames) {
    BeatContent content = synthetic_content(frames);
    return std::make_unique<Beat>(std::move(content.stems), request, frames);
}

// Puts a beat into the plug-in's hand-over slot as the worker would.
inline void place(BeatPlugin& plugin, std::unique_ptr<Beat> beat) {
    const std::lock_guard lock(plugin.hand_over_slot()->mutex);
    plugin.hand_over_slot()->beat = std::move(beat);
}

inline BeatRequest key(std::uint64_t sound, std::int32_t beat, float tempo = 0.0f,
                       float rate = 44100.0f) {
    return BeatRequest{sound, beat, tempo, rate};
}

// Output buffers for blocks of up to `capacity` frames, filled with a sentinel before each
// block so that untouched samples show.
class Block {
  public:
    static constexpr float kUntouched = 123.0f;

    explicit Block(std::uint32_t capacity) : capacity_(capacity) {
        for (auto& channel : storage_) channel.assign(capacity, kUntouched);
        for (std::size_t c = 0; c < 10; ++c) pointers_[c] = storage_[c].data();
        for (std::size_t k = 0; k < 4; ++k) stems_[k] = AudioBus{&pointers_[2 + 2 * k], 2};
    }

    AudioBus mix() { return AudioBus{&pointers_[0], 2}; }
    std::span<const AudioBus> stems() const { return stems_; }
    // Disconnects stem k or leaves it with fewer channels.
    void set_stem_channels(std::size_t k, std::uint32_t channels) {
        stems_[k].channel_count = channels;
    }

    void fill_sentinel() {
        for (auto& channel : storage_) std::fill(channel.begin(), channel.end(), kUntouched);
    }

    const std::vector<float>& mix_l() const { return storage_[0]; }
    const std::vector<float>& mix_r() const { return storage_[1]; }
    const std::vector<float>& stem_l(std::size_t k) const { return storage_[2 + 2 * k]; }
    const std::vector<float>& stem_r(std::size_t k) const { return storage_[3 + 2 * k]; }
    std::uint32_t capacity() const { return capacity_; }

  private:
    std::uint32_t capacity_;
    std::array<std::vector<float>, 10> storage_;
    std::array<float*, 10> pointers_{};
    std::array<AudioBus, 4> stems_{};
};

// Records posted keys in preallocated storage; can be told to refuse.
class RecordingPoster {
  public:
    RecordingPoster() { posted_.reserve(1 << 16); }

    BeatPoster poster() { return BeatPoster{&record, this}; }
    const std::vector<BeatRequest>& posted() const { return posted_; }
    void clear() { posted_.clear(); }
    bool refuse = false;

  private:
    static bool record(void* self, const BeatRequest& request) noexcept {
        auto* me = static_cast<RecordingPoster*>(self);
        if (me->posted_.size() < me->posted_.capacity()) me->posted_.push_back(request);
        return !me->refuse;
    }
    std::vector<BeatRequest> posted_;
};

inline NoteEvent note_on(std::uint32_t timing = 0) {
    return NoteEvent{NoteEventKind::note_on, timing, 0, 60, 1.0f};
}
inline NoteEvent note_off(std::uint32_t timing = 0) {
    return NoteEvent{NoteEventKind::note_off, timing, 0, 60, 0.0f};
}

}  // namespace daxen::test
