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
#include "render/reverb_layout.hpp"
#include "simd/reverb_kernels.hpp"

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

    // A run from the lines' positions on, with input x[0], x[2], ... and output out[0], out[2],
    // ...; no line may wrap inside it.
    CombRun run_from_here(const float* x, float* out) {
        CombRun r;
        for (std::size_t k = 0; k < kReverbCombCount; ++k) r.at[k] = lines[k].data() + index[k];
        r.state = state;
        r.feedback = feedback;
        r.damping = damping;
        r.x = x;
        r.out = out;
        return r;
    }

    // Takes the state back from a run of `count` frames and moves on past it.
    void finish(const CombRun& r, std::size_t count) {
        state = r.state;
        for (std::size_t k = 0; k < kReverbCombCount; ++k) {
            index[k] += count;
            if (index[k] == lines[k].size()) index[k] = 0;
        }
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

static_assert(kReverbCombCount == kReverbCombs);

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

    void delay_into(const float* values, float* input, std::size_t count);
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

// Silence while the pre-delay fills, then the delayed send: the combs' input for the next `count`
// frames of values[0], values[2], ..., written to input[0], input[1], ...
void ChannelReverb::State::delay_into(const float* values, float* input, std::size_t count) {
    const std::size_t pre_delay = delay.size();
    if (pre_delay == 0) {
        for (std::size_t j = 0; j < count; ++j) input[j] = values[2 * j];
        return;
    }
    // Pieces end where the line wraps.
    for (std::size_t j = 0; j < count;) {
        const std::size_t n = std::min(count - j, pre_delay - head);
        float* line = delay.data() + head;
        std::copy(line, line + n, input + j);
        for (std::size_t t = 0; t < n; ++t) line[t] = values[2 * (j + t)];
        head += n;
        if (head == pre_delay) head = 0;
        j += n;
    }
}

void ChannelReverb::combs(float* values, std::size_t count) {
    State& st = *state_;
    CombBank& bank = st.bank;
    const ReverbKernels& kernels = reverb_kernels();
    // Blocks end where a line wraps, so the inner loop runs without index checks.
    float input[kInputBlock];
    for (std::size_t i = 0; i < count;) {
        const std::size_t n = std::min({bank.run_length(), count - i, kInputBlock});
        st.delay_into(values + 2 * i, input, n);
        CombRun run = bank.run_from_here(input, values + 2 * i);
        kernels.combs(&run, 1, n, kCombMix);
        bank.finish(run, n);
        i += n;
    }
}

void ChannelReverb::combs(ChannelReverb& a, float* a_values, ChannelReverb& b, float* b_values,
                          std::size_t count) {
    State& sa = *a.state_;
    State& sb = *b.state_;
    const ReverbKernels& kernels = reverb_kernels();
    float input[2][kInputBlock];
    for (std::size_t i = 0; i < count;) {
        const std::size_t n =
            std::min({sa.bank.run_length(), sb.bank.run_length(), count - i, kInputBlock});
        sa.delay_into(a_values + 2 * i, input[0], n);
        sb.delay_into(b_values + 2 * i, input[1], n);
        CombRun runs[2] = {sa.bank.run_from_here(input[0], a_values + 2 * i),
                           sb.bank.run_from_here(input[1], b_values + 2 * i)};
        kernels.combs(runs, 2, n, kCombMix);
        sa.bank.finish(runs[0], n);
        sb.bank.finish(runs[1], n);
        i += n;
    }
}

void ChannelReverb::allpasses(float* values, std::size_t count) {
    State& st = *state_;
    const ReverbKernels& kernels = reverb_kernels();
    // Pieces end where a line wraps.
    for (std::size_t i = 0; i < count;) {
        const std::size_t n = std::min({count - i, st.ap1.size() - st.j1, st.ap2.size() - st.j2});
        kernels.allpasses(st.ap1.data() + st.j1, st.ap2.data() + st.j2, values + 2 * i, n,
                          kAllpassGain);
        st.j1 += n;
        if (st.j1 == st.ap1.size()) st.j1 = 0;
        st.j2 += n;
        if (st.j2 == st.ap2.size()) st.j2 = 0;
        i += n;
    }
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

void reverb_in_place(std::span<float> buffer, float sample_rate, std::string_view style_id,
                     const StopCheck& stop) {
    const std::size_t frames = buffer.size() / 2;
    ChannelReverb left(sample_rate, 0, style_id, frames);
    ChannelReverb right(sample_rate, 1, style_id, frames);
    // Blocks in loop order give exactly the whole channel at once.
    for (std::size_t i = 0; i < frames; i += kStopCheckFrames) {
        const std::size_t n = std::min(kStopCheckFrames, frames - i);
        float* values = buffer.data() + 2 * i;
        stop();
        ChannelReverb::combs(left, values, right, values + 1, n);
        stop();
        left.allpasses(values, n);
        right.allpasses(values + 1, n);
    }
}

std::vector<float> reverb(std::span<const float> send, float sample_rate,
                          std::string_view style_id) {
    std::vector<float> out(send.begin(), send.end());
    reverb_in_place(out, sample_rate, style_id);
    return out;
}

}  // namespace daxen
