// The send reverb: per channel a pre-delay, eight damped combs in parallel and two allpasses.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <memory>
#include <vector>

#include "math/kernels.hpp"
#include "math/subnormal.hpp"
#include "numeric.hpp"
#include "render/channel_reverb.hpp"
#include "render/effects.hpp"
#include "render/lanes.hpp"
#include "render/reverb_layout.hpp"

namespace daxen {

namespace {

// Topology, per channel (left first, then right, each with fresh state):
//
//   send -> pre-delay -> 8 parallel low-passed combs -> sum * 0.18 -> allpass -> allpass -> out
//
// The right channel lengthens every comb by 0.9 ms so the two channels decorrelate.
constexpr std::array<float, kReverbCombCount> kCombMs = {29.7f, 37.1f, 41.1f, 43.7f,
                                                         31.3f, 34.7f, 46.3f, 49.9f};
constexpr float kRightSpreadMs = 0.9f;
constexpr float kAllpass1Seconds = 0.0051f;
constexpr float kAllpass2Seconds = 0.0017f;
constexpr float kPreDelaySeconds = 0.018f;
constexpr float kAllpassGain = 0.6f;
constexpr float kCombMix = 0.18f;

struct ReverbSettings {
    float t60;      // seconds for a circulating signal to fall by 60 dB
    float damping;  // comb low-pass coefficient
};

ReverbSettings settings_for(std::string_view style_id) {
    if (style_id == "soul" || style_id == "orchestra" || style_id == "stadium") return {1.5f, 0.4f};
    if (style_id == "cold") return {3.2f, 0.35f};
    if (style_id == "industrial") return {0.8f, 0.6f};
    return {2.6f, 0.45f};  // "maximal", "gospel" and any other id
}

// Lengths below one frame (only at sample rates under a few hundred hertz) are held at one,
// so that every line can be indexed.
std::size_t line_length(std::uint64_t frames) {
    return static_cast<std::size_t>(std::max<std::uint64_t>(frames, 1));
}

// The comb bank's state for one channel; lines are read and written in place.
struct CombBank {
    std::array<std::vector<float>, kReverbCombCount> lines;
    std::array<std::size_t, kReverbCombCount> index{};
    std::array<float, kReverbCombCount> state{};
    std::array<float, kReverbCombCount> feedback{};
    float damping = 0.0f;

    // Adds the bank's output for `count` frames to out[0], out[2], ... (stride 2). The input is
    // x[0], x[2], ..., or silence when x is null. No line wraps inside the call.
    void run(const float* x, float* out, std::size_t count) {
        std::array<float*, kReverbCombCount> at{};
        for (std::size_t k = 0; k < kReverbCombCount; ++k) at[k] = lines[k].data() + index[k];
        const std::size_t vector_frames = count - count % 4;
        run_lanes(at, x, out, vector_frames);
        run_scalar(at, x, out, vector_frames, count);
        for (std::size_t k = 0; k < kReverbCombCount; ++k) {
            index[k] += count;
            if (index[k] == lines[k].size()) index[k] = 0;
        }
    }

    // Frames [0, count), count a multiple of 4: four frames at a time, combs 0-3 and 4-7 in the
    // lanes of two vectors. Loads and stores run along the lines and are transposed in between.
    void run_lanes(const std::array<float*, kReverbCombCount>& at, const float* x, float* out,
                   std::size_t count) {
        Lanes s_lo = {state[0], state[1], state[2], state[3]};
        Lanes s_hi = {state[4], state[5], state[6], state[7]};
        const Lanes fb_lo = {feedback[0], feedback[1], feedback[2], feedback[3]};
        const Lanes fb_hi = {feedback[4], feedback[5], feedback[6], feedback[7]};
        const Lanes d = broadcast(damping);
        for (std::size_t j = 0; j < count; j += 4) {
            // y[k] holds frames j..j+3 of comb k.
            Lanes y0 = load_lanes(at[0] + j), y1 = load_lanes(at[1] + j);
            Lanes y2 = load_lanes(at[2] + j), y3 = load_lanes(at[3] + j);
            Lanes y4 = load_lanes(at[4] + j), y5 = load_lanes(at[5] + j);
            Lanes y6 = load_lanes(at[6] + j), y7 = load_lanes(at[7] + j);
            // The sum over the combs in comb order, for four frames at once.
            const Lanes acc =
                ((((((((broadcast(0.0f) + y0) + y1) + y2) + y3) + y4) + y5) + y6) + y7) * kCombMix;
            for (std::size_t q = 0; q < 4; ++q) out[2 * (j + q)] = acc[q];

            transpose(y0, y1, y2, y3);  // now y0..y3: frame j+q, combs 0-3
            transpose(y4, y5, y6, y7);  // frame j+q, combs 4-7
            Lanes w_lo[4] = {y0, y1, y2, y3};
            Lanes w_hi[4] = {y4, y5, y6, y7};
            for (std::size_t q = 0; q < 4; ++q) {
                const Lanes in = broadcast(x != nullptr ? x[2 * (j + q)] : 0.0f);
                s_lo = math::flush_subnormal(s_lo + (w_lo[q] - s_lo) * d);
                s_hi = math::flush_subnormal(s_hi + (w_hi[q] - s_hi) * d);
                w_lo[q] = math::flush_subnormal(s_lo * fb_lo + in);
                w_hi[q] = math::flush_subnormal(s_hi * fb_hi + in);
            }
            transpose(w_lo[0], w_lo[1], w_lo[2], w_lo[3]);  // back to comb k: frames j..j+3
            transpose(w_hi[0], w_hi[1], w_hi[2], w_hi[3]);
            for (std::size_t k = 0; k < 4; ++k) {
                store_lanes(at[k] + j, w_lo[k]);
                store_lanes(at[4 + k] + j, w_hi[k]);
            }
        }
        for (std::size_t k = 0; k < 4; ++k) {
            state[k] = s_lo[k];
            state[4 + k] = s_hi[k];
        }
    }

    // Frames [begin, end), one at a time.
    void run_scalar(const std::array<float*, kReverbCombCount>& at, const float* x, float* out,
                    std::size_t begin, std::size_t end) {
        std::array<float, kReverbCombCount> s = state;
        const std::array<float, kReverbCombCount> fb = feedback;
        const float d = damping;
        for (std::size_t j = begin; j < end; ++j) {
            const float in = x != nullptr ? x[2 * j] : 0.0f;
            float acc = 0.0f;
#pragma GCC unroll 8
            for (std::size_t k = 0; k < kReverbCombCount; ++k) {
                const float y = at[k][j];
                s[k] = math::flush_subnormal(s[k] + (y - s[k]) * d);
                at[k][j] = math::flush_subnormal(s[k] * fb[k] + in);
                acc = acc + y;
            }
            out[2 * j] = acc * kCombMix;
        }
        state = s;
    }

    // Frames until the first line wraps.
    std::size_t run_length() const {
        std::size_t n = lines[0].size() - index[0];
        for (std::size_t k = 1; k < kReverbCombCount; ++k) {
            n = std::min(n, lines[k].size() - index[k]);
        }
        return n;
    }
};

// Runs the two allpasses in series, in place over values v[0], v[2], ... (stride 2), from
// line positions j1 and j2 on, which it advances.
void run_allpasses(std::vector<float>& first, std::vector<float>& second, float* v,
                   std::size_t frames, std::size_t& j1, std::size_t& j2) {
    float* a1 = first.data();
    float* a2 = second.data();
    const std::size_t size1 = first.size();
    const std::size_t size2 = second.size();
    for (std::size_t i = 0; i < frames; ++i) {
        const float b1 = a1[j1];
        const float w1 = v[2 * i] + kAllpassGain * b1;
        a1[j1] = math::flush_subnormal(w1);
        if (++j1 == size1) j1 = 0;
        const float o = b1 - kAllpassGain * w1;
        const float b2 = a2[j2];
        const float w2 = o + kAllpassGain * b2;
        a2[j2] = math::flush_subnormal(w2);
        if (++j2 == size2) j2 = 0;
        v[2 * i] = b2 - kAllpassGain * w2;
    }
}

// Frames of input the comb bank takes at a time.
constexpr std::size_t kInputBlock = 1024;

}  // namespace

// One channel's comb bank, pre-delay line and allpasses, carried from block to block.
struct ChannelReverb::State {
    CombBank bank;
    std::vector<float> delay;  // input of frame i - pre-delay at i mod pre-delay
    std::size_t head = 0;
    std::vector<float> ap1;
    std::vector<float> ap2;
    std::size_t j1 = 0;
    std::size_t j2 = 0;
};

ChannelReverb::ChannelReverb(float sample_rate, std::size_t channel, std::string_view style_id,
                             std::size_t frames)
    : state_(std::make_unique<State>()) {
    const ReverbSettings settings = settings_for(style_id);
    const ReverbLayout layout = reverb_layout(sample_rate, channel);
    CombBank& bank = state_->bank;
    for (std::size_t k = 0; k < kReverbCombCount; ++k) {
        const std::uint64_t d = layout.combs[k];
        bank.lines[k].assign(line_length(d), 0.0f);
        bank.feedback[k] =
            math::exp10(((-3.0f * static_cast<float>(d)) / sample_rate) / settings.t60);
    }
    bank.damping = settings.damping;
    // Input still in the line when the loop ends never reaches the output, so the line need not
    // be longer than the loop.
    state_->delay.assign(
        static_cast<std::size_t>(std::min<std::uint64_t>(layout.pre_delay, frames)), 0.0f);
    state_->ap1.assign(line_length(layout.allpass1), 0.0f);
    state_->ap2.assign(line_length(layout.allpass2), 0.0f);
}

ChannelReverb::~ChannelReverb() = default;

void ChannelReverb::process(float* values, std::size_t count) {
    combs(values, count);
    allpasses(values, count);
}

void ChannelReverb::combs(float* values, std::size_t count) {
    State& st = *state_;
    CombBank& bank = st.bank;
    const std::size_t pre_delay = st.delay.size();
    // Combs: silence while the pre-delay fills, then the delayed send. Blocks end where a line
    // wraps, so the inner loop runs without index checks.
    float input[2 * kInputBlock];  // the combs read every second value
    for (std::size_t i = 0; i < count;) {
        const std::size_t n = std::min({bank.run_length(), count - i, kInputBlock});
        for (std::size_t j = 0; j < n; ++j) {
            const float x = values[2 * (i + j)];
            if (pre_delay == 0) {
                input[2 * j] = x;
                continue;
            }
            input[2 * j] = st.delay[st.head];
            st.delay[st.head] = x;
            if (++st.head == pre_delay) st.head = 0;
        }
        bank.run(input, values + 2 * i, n);
        i += n;
    }
}

void ChannelReverb::allpasses(float* values, std::size_t count) {
    State& st = *state_;
    run_allpasses(st.ap1, st.ap2, values, count, st.j1, st.j2);
}

ReverbLayout reverb_layout(float sample_rate, std::size_t channel) {
    ReverbLayout layout{};
    for (std::size_t k = 0; k < kReverbCombCount; ++k) {
        const float ms = kCombMs[k] + kRightSpreadMs * static_cast<float>(channel);
        layout.combs[k] = to_count(ms * sample_rate / 1000.0f);
    }
    layout.allpass1 = to_count(kAllpass1Seconds * sample_rate);
    layout.allpass2 = to_count(kAllpass2Seconds * sample_rate);
    layout.pre_delay = to_count(kPreDelaySeconds * sample_rate);
    return layout;
}

void reverb_channel_in_place(std::span<float> buffer, std::size_t channel, float sample_rate,
                             std::string_view style_id, const StopCheck& stop) {
    const std::size_t frames = buffer.size() / 2;
    ChannelReverb reverb(sample_rate, channel, style_id, frames);
    // Blocks in loop order give exactly the whole channel at once.
    for (std::size_t i = 0; i < frames; i += kStopCheckFrames) {
        stop();
        reverb.process(buffer.data() + channel + 2 * i, std::min(kStopCheckFrames, frames - i));
    }
}

std::vector<float> reverb(std::span<const float> send, float sample_rate,
                          std::string_view style_id) {
    std::vector<float> out(send.begin(), send.end());
    reverb_channel_in_place(out, 0, sample_rate, style_id);
    reverb_channel_in_place(out, 1, sample_rate, style_id);
    return out;
}

}  // namespace daxen
