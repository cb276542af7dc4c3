// The render loop: one audio block, in the order key, post, take-over, notes, transport, samples.
#include <algorithm>
#include <array>
#include <cstdio>
#include <mutex>

#include "beat_plugin.hpp"
#include "block_key.hpp"
#include "mix_kernel.hpp"
#include "numeric.hpp"

namespace daxen {

ProcessStatus BeatPlugin::process(AudioBus mix, std::span<const AudioBus> stems,
                                  std::uint32_t frames, const ProcessContext& context) {
    restart_if_requested();
    const std::optional<std::int64_t> host = host_position(context.transport);
    const BeatRequest key = build_key(*params, context.transport, sample_rate);

    // Post a changed key, at most once per quarter second of processed samples.
    throttle = throttle > frames ? throttle - frames : 0;
    if (throttle == 0 && !(key == requested)) {
        requested = key;
        throttle = to_count(0.25f * sample_rate);
        // A refused post is lost; offline, nothing is waited for then.
        if (context.poster(key)) {
            ++posts_accepted_;
            not_awaited_ = BeatRequest{};
        } else {
            not_awaited_ = key;
        }
    }

    if (awaiting_beat()) {
        wait_and_take_over();
    } else {
        take_over();
    }

    // While the transport runs the gate is open, and with a host position the loop follows
    // it; notes then only count.
    const bool playing = context.transport.playing;
    const bool locked = playing && host && current;
    if (locked) position = loop_position(*host, current->frames);
    // In real time the 5 ms ramp softens the start of the transport; an offline render starts
    // at full level, exactly where the offline renderer's output does.
    if (offline() && playing && !was_playing_ && current && fade == 0.0f) fade = 1.0f;
    was_playing_ = playing;

    if (frames == 0) {
        NoteEvent note;
        for (std::size_t e = 0; e < context.notes.size(); ++e) {
            if (context.notes.get(e, note)) count_note(note, locked);
        }
        return ProcessStatus::keep_alive;
    }
    const StemPeaks peaks = render(mix, stems, frames, playing, locked, context.notes);
    publish_view(peaks, playing || held_notes > 0);
    return ProcessStatus::keep_alive;
}

// Tells a window what plays: the beat's key, the position, whether a build is awaited, and
// while the beat sounds each stem's peak over the block, as the render found it.
void BeatPlugin::publish_view(const StemPeaks& peaks, bool gate) {
    ViewFeed& f = view_feed_;
    f.building.store(!(requested == BeatRequest{}) && !(current && current->request == requested),
                     std::memory_order_relaxed);
    if (!current) {
        f.frames.store(0, std::memory_order_relaxed);
        f.sounding.store(false, std::memory_order_relaxed);
        return;
    }
    f.sound.store(current->request.sound_index, std::memory_order_relaxed);
    f.beat.store(current->request.beat_number, std::memory_order_relaxed);
    f.tempo.store(current->request.tempo, std::memory_order_relaxed);
    f.rate.store(current->request.sample_rate, std::memory_order_relaxed);
    f.frames.store(current->frames, std::memory_order_relaxed);
    f.position.store(position, std::memory_order_relaxed);
    const bool sounding = gate && fade > 0.0f;
    f.sounding.store(sounding, std::memory_order_relaxed);
    if (!sounding) return;
    for (std::size_t k = 0; k < kBeatStemCount; ++k) {
        f.raise_peak(k, peaks[k]);
    }
}

// Offline, a block waits while the beat it asked for is neither playing nor given up on.
bool BeatPlugin::awaiting_beat() const {
    if (!offline()) return false;
    if (requested == BeatRequest{} || requested == not_awaited_) return false;
    return !(current && current->request == requested);
}

// Waits (offline only) until the worker has delivered the wanted beat or is done with every
// request this instance posted, then takes over as usual.
void BeatPlugin::wait_and_take_over() {
    std::unique_lock lock(slot->mutex);
    const std::uint64_t posted = posts_accepted_;
    const auto ready = [&] {
        return (slot->beat && slot->beat->request == requested) || slot->finished >= posted;
    };
    if (!slot->changed.wait_for(lock, wait_limit_, ready)) {
        char line[160];
        std::snprintf(line, sizeof line,
                      "offline render: beat %d of sound %llu not ready after %lld ms; "
                      "rendering on without it",
                      static_cast<int>(requested.beat_number),
                      static_cast<unsigned long long>(requested.sound_index),
                      static_cast<long long>(wait_limit_.count()));
        log_(line);
        not_awaited_ = requested;
    } else if (!(slot->beat && slot->beat->request == requested)) {
        not_awaited_ = requested;  // its build came to nothing
    }
    exchange_locked();
}

// Swaps in the waiting beat when it is the one asked for and not the one already playing.
// The displaced beat goes back into the slot for the worker to release.
void BeatPlugin::take_over() {
    const std::unique_lock lock(slot->mutex, std::try_to_lock);
    if (!lock.owns_lock()) return;
    exchange_locked();
}

void BeatPlugin::exchange_locked() {
    const Beat* waiting = slot->beat.get();
    if (waiting == nullptr || !(waiting->request == requested)) return;
    if (current && current->request == waiting->request) return;
    std::swap(slot->beat, current);
    fade = 0.0f;
}

// The first note-on while none is held restarts the loop, unless it follows the host.
void BeatPlugin::count_note(const NoteEvent& note, bool locked) {
    if (note.kind == NoteEventKind::note_on) {
        if (held_notes == 0 && !locked) position = 0;
        ++held_notes;
    } else if (note.kind == NoteEventKind::note_off) {
        if (held_notes > 0) --held_notes;
    }
}

namespace {

struct Outputs {
    float* mix_l = nullptr;
    float* mix_r = nullptr;
    std::array<float*, kBeatStemCount> left{};
    std::array<float*, kBeatStemCount> right{};
    bool all_stems = true;
};

Outputs connected_outputs(AudioBus mix, std::span<const AudioBus> stems) {
    Outputs out;
    if (mix.channel_count >= 2 && mix.channels != nullptr) {
        out.mix_l = mix.channels[0];
        out.mix_r = mix.channels[1];
        if (out.mix_l == nullptr || out.mix_r == nullptr) out.mix_l = out.mix_r = nullptr;
    }
    for (std::size_t k = 0; k < kBeatStemCount; ++k) {
        if (k < stems.size() && stems[k].channel_count >= 2 && stems[k].channels != nullptr &&
            stems[k].channels[0] != nullptr && stems[k].channels[1] != nullptr) {
            out.left[k] = stems[k].channels[0];
            out.right[k] = stems[k].channels[1];
        } else {
            out.all_stems = false;
        }
    }
    return out;
}

// A run at steady gains and full fade, from frame `position`, without a wrap inside.
void play_steady(const Beat& beat, std::uint64_t position, const std::array<float, 4>& g,
                 const Outputs& out, std::uint32_t at, std::uint32_t count, PeakBits& peaks) {
    const float* s0 = beat.stems[0].data() + 2 * position;
    const float* s1 = beat.stems[1].data() + 2 * position;
    const float* s2 = beat.stems[2].data() + 2 * position;
    const float* s3 = beat.stems[3].data() + 2 * position;
    if (out.all_stems) {
        mix_run<true>(s0, s1, s2, s3, g[0], g[1], g[2], g[3], out.mix_l + at, out.mix_r + at,
                      out.left[0] + at, out.right[0] + at, out.left[1] + at, out.right[1] + at,
                      out.left[2] + at, out.right[2] + at, out.left[3] + at, out.right[3] + at,
                      count, peaks);
        return;
    }
    mix_run<false>(s0, s1, s2, s3, g[0], g[1], g[2], g[3], out.mix_l + at, out.mix_r + at, nullptr,
                   nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, count, peaks);
    const std::array<const float*, 4> sources{s0, s1, s2, s3};
    for (std::size_t k = 0; k < kBeatStemCount; ++k) {
        if (out.left[k] != nullptr) {
            stem_only(sources[k], g[k], out.left[k] + at, out.right[k] + at, count);
        }
    }
}

// One block's rendering state: outputs, ramps, and the fade and play position as they move.
struct Block {
    Outputs out;
    const Beat* beat;
    float fade_step;
    bool runs_allowed;  // steady runs assume the fade stays put once it has reached 0 or 1
    std::array<GainSmoother::Ramp, kBeatStemCount> ramp;
    float level;
    std::uint64_t pos;
    PeakBits peaks;  // of each stem's samples so far, scaled as they went out
};

// Samples [from, to) of a block with the gate fixed. Per sample: the fade moves towards the
// gate, the four gains step, and a sounding beat writes each scaled stem to its output and
// their sum to the mix. Stretches where nothing changes from sample to sample (full fade and
// steady gains, or silence) run as whole runs.
void render_span(Block& b, std::uint32_t from, std::uint32_t to, bool gate) {
    const Outputs& out = b.out;
    const Beat* beat = b.beat;
    auto& ramp = b.ramp;
    float level = b.level;
    std::uint64_t pos = b.pos;

    std::uint32_t i = from;
    while (i < to) {
        if (b.runs_allowed && ramp[0].idle() && ramp[1].idle() && ramp[2].idle() &&
            ramp[3].idle()) {
            if (beat != nullptr && gate && level == 1.0f) {
                if (pos >= beat->frames) pos = 0;
                const auto count =
                    static_cast<std::uint32_t>(std::min<std::uint64_t>(to - i, beat->frames - pos));
                play_steady(*beat, pos,
                            {ramp[0].target, ramp[1].target, ramp[2].target, ramp[3].target}, out,
                            i, count, b.peaks);
                pos += count;
                i += count;
                continue;
            }
            const bool silent = gate ? (beat == nullptr && level == 1.0f) : level == 0.0f;
            if (silent) {
                std::fill(out.mix_l + i, out.mix_l + to, 0.0f);
                std::fill(out.mix_r + i, out.mix_r + to, 0.0f);
                break;
            }
        }

        level = gate ? std::min(level + b.fade_step, 1.0f) : std::max(level - b.fade_step, 0.0f);
        std::array<float, kBeatStemCount> g;
        for (std::size_t k = 0; k < kBeatStemCount; ++k) g[k] = ramp[k].next();
        float sum_l = 0.0f;
        float sum_r = 0.0f;
        if (beat != nullptr && level > 0.0f) {
            if (pos >= beat->frames) pos = 0;
            for (std::size_t k = 0; k < kBeatStemCount; ++k) {
                const float a = g[k] * level;
                const float l = beat->stems[k][2 * pos] * a;
                const float r = beat->stems[k][2 * pos + 1] * a;
                if (out.left[k] != nullptr) {
                    out.left[k][i] = l;
                    out.right[k][i] = r;
                }
                b.peaks[k] = pair_peak(b.peaks[k], l, r);
                sum_l = sum_l + l;
                sum_r = sum_r + r;
            }
            ++pos;
        }
        if (out.mix_l != nullptr) {
            out.mix_l[i] = sum_l;
            out.mix_r[i] = sum_r;
        }
        ++i;
    }
    b.level = level;
    b.pos = pos;
}

}  // namespace

// The block in spans between note events: each note takes effect at its sample (an event
// beyond the block at its last sample, one out of time order where the previous one was).
// Returns each stem's peak over the block.
BeatPlugin::StemPeaks BeatPlugin::render(AudioBus mix, std::span<const AudioBus> stems,
                                         std::uint32_t frames, bool playing, bool locked,
                                         const NoteEvents& notes) {
    Block b{connected_outputs(mix, stems),
            current.get(),
            1.0f / (sample_rate * 0.005f),
            false,
            {},
            fade,
            position,
            {}};
    b.runs_allowed = b.fade_step >= 0.0f && b.out.mix_l != nullptr;
    for (std::size_t k = 0; k < kBeatStemCount; ++k) {
        Param& gain = params->stem_gain(k);
        b.ramp[k] = gain.smoother()->begin(sample_rate, gain.modulated_plain());
    }

    std::uint32_t from = 0;
    NoteEvent note;
    for (std::size_t e = 0; e < notes.size(); ++e) {
        if (!notes.get(e, note) || note.kind == NoteEventKind::other) continue;
        const std::uint32_t at = std::clamp(note.timing, from, frames - 1);
        render_span(b, from, at, playing || held_notes > 0);
        from = at;
        position = b.pos;
        count_note(note, locked);
        b.pos = position;
    }
    render_span(b, from, frames, playing || held_notes > 0);

    fade = b.level;
    position = b.pos;
    for (std::size_t k = 0; k < kBeatStemCount; ++k) {
        params->stem_gain(k).smoother()->end(b.ramp[k]);
    }
    StemPeaks peaks;
    for (std::size_t k = 0; k < kBeatStemCount; ++k) peaks[k] = from_magnitude_bits(b.peaks[k]);
    return peaks;
}

}  // namespace daxen
