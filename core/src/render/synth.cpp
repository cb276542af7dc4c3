// Synthesized voices: a five-saw chorus through a state-variable low-pass, and the 808 sine bass.
#include "render/synth.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "math/kernels.hpp"
#include "math/subnormal.hpp"
#include "numeric.hpp"
#include "render/one_pole.hpp"
#include "simd/stem_kernels.hpp"

namespace daxen {

namespace {

// Frames per chunk of the two-pass loops below.
constexpr std::size_t kChunk = 256;
static_assert(kStopCheckFrames % kChunk == 0, "stop checks fall on chunk starts");

// Frequency ratios of the chorus, flattest first; the flatter ones lean left.
constexpr std::array<float, 5> kChorusRatios = {0.9936663f, 0.997116f, 1.0f, 1.0034717f,
                                                1.0069555f};

// Per-frame values that depend only on the frame index and a few settings (the filter sweep of
// a chorus, the pitch and level curves of an 808) are the same for every note played with the
// same settings. Each thread keeps the tables it has computed and extends them as needed, so
// the exponentials and sines of a repeated note are computed once.
struct FrameTable {
    std::array<std::uint32_t, 4> key;  // the settings' bits: equal bits give equal values
    std::shared_ptr<std::vector<float>> values;
};

// The first `count` values of the table for `settings`. The caller's reference keeps the table
// alive when a later lookup drops the thread's tables.
template <typename Value>
std::shared_ptr<const std::vector<float>> frame_table(const std::array<float, 4>& settings,
                                                      std::uint64_t count, const StopCheck& stop,
                                                      Value value) {
    constexpr std::size_t kMaxTables = 32;
    thread_local std::vector<FrameTable> tables;
    std::array<std::uint32_t, 4> key{};
    std::memcpy(key.data(), settings.data(), sizeof key);
    FrameTable* table = nullptr;
    for (FrameTable& t : tables) {
        if (t.key == key) table = &t;
    }
    if (table == nullptr) {
        if (tables.size() == kMaxTables) tables.clear();
        table = &tables.emplace_back(FrameTable{key, std::make_shared<std::vector<float>>()});
    }
    std::vector<float>& v = *table->values;
    // A stop leaves the values computed so far, which a later lookup extends.
    for (std::uint64_t j = v.size(); j < count; ++j) {
        if (j % kStopCheckFrames == 0) stop();
        v.push_back(value(j));
    }
    return table->values;
}

// Voice frames to compute: up to the window's end, none when the voice ends before its begin.
std::uint64_t window_count(std::uint64_t at, std::uint64_t count, FrameWindow window) {
    const std::uint64_t end = std::min(at + count, window.end);
    return end <= at || end <= window.begin ? 0 : end - at;
}

// Frames at the start of the chunk [begin, begin + size) that lie before voice frame `first`.
std::size_t quiet_frames(std::uint64_t first, std::uint64_t begin, std::size_t size) {
    return first > begin ? static_cast<std::size_t>(std::min<std::uint64_t>(first - begin, size))
                         : 0;
}

float note_frequency(float note) {
    return 440.0f * math::exp2((note - 69.0f) / 12.0f);
}

// One band-limited saw oscillator: a naive ramp with the polyBLEP step correction.
struct Saw {
    float phase;
    float inc;
    float top;  // 1 - inc, where the correction before the wrap begins

    float next() {
        phase = phase + inc;
        if (phase >= 1.0f) phase = phase - 1.0f;
        float s = 2.0f * phase - 1.0f;
        if (phase < inc) {
            const float u = phase / inc;
            s = s - (2.0f * u - u * u - 1.0f);
        } else if (phase > top) {
            const float u = (phase - 1.0f) / inc;
            s = s - (u * u + 2.0f * u + 1.0f);
        }
        return s;
    }
};

// Damped state-variable low-pass for one channel; the band value of the previous frame feeds
// the low output.
struct Svf {
    float low = 0.0f;
    float band = 0.0f;

    // Returns the low output before the band update.
    float step(float in, float g) {
        low = math::flush_subnormal(low + g * band);
        const float out = low;
        band = math::flush_subnormal(band + g * (in - low - 0.9f * band));
        return out;
    }
};

template <bool kSends>
void render_chorus(Mixer& m, std::size_t stem, std::uint64_t at, std::uint64_t count,
                   std::uint64_t first, std::uint64_t n, std::array<Saw, 5> saws, float gain,
                   float cutoff, float env_amount, float width, float send) {
    const float rate = m.sample_rate;
    const float fc_max = 0.2f * rate;
    const float release = 0.03f * rate;
    // Stereo weights of o1..o5 per channel.
    const float wide = 1.0f + width;
    const float half_wide = 1.0f + 0.5f * width;
    const float half_narrow = 1.0f - 0.5f * width;
    const float narrow = 1.0f - width;

    float* out = m.stems[stem].data() + 2 * at;
    float* send_out = m.send.data() + 2 * at;
    Svf left;
    Svf right;
    // The filter coefficient of frame j depends only on j, the rate, the cutoff and its sweep, so
    // it comes from the thread's tables. Per chunk, first the amplitude of every frame, which
    // depends only on the frame's time, then the oscillators and filters, which carry state.
    const auto sweep_table =
        frame_table({rate, cutoff, env_amount, 0.0f}, count, m.stop, [&](std::uint64_t j) {
            const float t = static_cast<float>(j) / rate;
            const float fc = std::min((1.0f + env_amount * math::exp(-t / 0.18f)) * cutoff, fc_max);
            return 2.0f * math::sin(kPi * fc / rate);
        });
    const float* sweep = sweep_table->data();
    std::array<float, kChunk> amp{};
    for (std::uint64_t begin = 0; begin < count; begin += kChunk) {
        if (begin % kStopCheckFrames == 0 && begin > 0) m.stop();
        const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, count - begin));
        const float* coeff = sweep + begin;
        const std::size_t quiet = quiet_frames(first, begin, size);
        for (std::size_t k = quiet; k < size; ++k) {
            const std::uint64_t j = begin + k;
            const float t = static_cast<float>(j) / rate;
            // Each ramp is min(q, 1); the division is skipped where the quotient is at least 1.
            const float left_over = static_cast<float>(n - j);
            const float fall = left_over >= release ? 1.0f : left_over / release;
            const float rise = t >= 0.004f ? 1.0f : t / 0.004f;
            amp[k] = fall * rise * gain * 0.2f;
        }
        for (std::size_t k = 0; k < size; ++k) {
            const float o1 = saws[0].next();
            const float o2 = saws[1].next();
            const float o3 = saws[2].next();
            const float o4 = saws[3].next();
            const float o5 = saws[4].next();
            const float in_l = wide * o1 + half_wide * o2 + o3 + half_narrow * o4 + narrow * o5;
            const float in_r = narrow * o1 + half_narrow * o2 + o3 + half_wide * o4 + wide * o5;

            const std::uint64_t j = begin + k;
            const float yl = amp[k] * left.step(in_l, coeff[k]);
            const float yr = amp[k] * right.step(in_r, coeff[k]);
            if (k < quiet) continue;  // only the oscillators and filters move
            out[2 * j] += yl;
            out[2 * j + 1] += yr;
            if constexpr (kSends) {
                send_out[2 * j] += yl * send;
                send_out[2 * j + 1] += yr * send;
            }
        }
    }
}

}  // namespace

void render_synth_note(Mixer& m, std::size_t stem, std::uint64_t at, const SynthNoteVoice& v,
                       FrameWindow window) {
    if (stem >= kStemCount) throw std::out_of_range("stem index out of range");
    const std::array<float, 5>& phases = v.phases;
    const float note = v.note;
    const float seconds = v.seconds;
    const float gain = v.gain;
    const float cutoff = v.cutoff;
    const float env_amount = v.env_amount;
    const float width = v.width;
    const float send = v.send;

    const std::uint64_t n = to_count(seconds * m.sample_rate);
    if (n == 0 || at >= m.frames) return;

    const float f0 = note_frequency(note);
    std::array<Saw, 5> saws{};
    for (std::size_t k = 0; k < saws.size(); ++k) {
        const float inc = kChorusRatios[k] * f0 / m.sample_rate;
        saws[k] = Saw{phases[k], inc, 1.0f - inc};
    }
    const std::uint64_t count = window_count(at, std::min(n, m.frames - at), window);
    if (count == 0) return;
    const std::uint64_t first = window.begin > at ? window.begin - at : 0;
    if (send != 0.0f) {
        render_chorus<true>(m, stem, at, count, first, n, saws, gain, cutoff, env_amount, width,
                            send);
    } else {
        render_chorus<false>(m, stem, at, count, first, n, saws, gain, cutoff, env_amount, width,
                             send);
    }
}

void render_synth_808(Mixer& m, std::uint64_t at, const Synth808Voice& v, FrameWindow window) {
    const float note = v.note;
    const float seconds = v.seconds;
    const float gain = v.gain;
    const float drive = v.drive;
    const float f0 = note_frequency(note);
    const std::uint64_t n = to_count(seconds * m.sample_rate);
    if (n == 0 || at >= m.frames) return;
    const float norm = std::min(drive, 1.6f);

    const float rate = m.sample_rate;
    const float release = 0.03f * rate;
    const std::uint64_t count = window_count(at, std::min(n, m.frames - at), window);
    if (count == 0) return;
    const std::uint64_t first = window.begin > at ? window.begin - at : 0;
    float* out = m.stems[kBass].data() + 2 * at;
    float phase = 0.0f;
    // The two exponential curves depend only on the frame, the rate and the length.
    const auto pitch_table = frame_table(
        {rate, 0.018f, 0.0f, 1.0f}, count, m.stop,
        [&](std::uint64_t i) { return math::exp(-(static_cast<float>(i) / rate) / 0.018f); });
    const auto level_table =
        frame_table({rate, seconds, 0.0f, 2.0f}, count, m.stop, [&](std::uint64_t i) {
            return math::exp(-2.0f * (static_cast<float>(i) / rate) / seconds);
        });
    const float* pitch_curve = pitch_table->data();
    const float* level_curve = level_table->data();
    // Per chunk: the increments and amplitudes (time only), then the phase, which carries from
    // frame to frame, then the shaped sine of every frame.
    std::array<float, kChunk> inc;
    std::array<float, kChunk> amp;
    for (std::uint64_t begin = 0; begin < count; begin += kChunk) {
        if (begin % kStopCheckFrames == 0 && begin > 0) m.stop();
        const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, count - begin));
        for (std::size_t k = 0; k < size; ++k) {
            const std::uint64_t i = begin + k;
            const float t = static_cast<float>(i) / rate;
            // The pitch starts 3.2 times higher and falls to f0 with an 18 ms time constant.
            inc[k] = (1.0f + 2.2f * pitch_curve[i]) * f0 / rate;
            const float left_over = static_cast<float>(n - i);
            const float fall = left_over >= release ? 1.0f : left_over / release;
            const float rise = t >= 0.002f ? 1.0f : t / 0.002f;
            amp[k] = level_curve[i] * fall * rise;
        }
        for (std::size_t k = 0; k < size; ++k) {
            phase = phase + inc[k];
            // phase - floor(phase); in [0, 2), where it almost always is (each step is far
            // below 1), floor(phase) is 0 or 1, and a compare is much quicker than the floor
            // on this chain from frame to frame.
            if (phase >= 1.0f) phase = phase < 2.0f ? phase - 1.0f : phase - std::floor(phase);
            if (phase < 0.0f) phase = phase - std::floor(phase);
            inc[k] = phase;  // from here on the slot holds the frame's phase
        }
        // Frames before the window only move the phase. The sine and the shaper in vector lanes,
        // which equal the scalar kernels lane for lane; tanh(1 x) 1 is tanh x, bit for bit.
        const std::size_t quiet = quiet_frames(first, begin, size);
        const StemKernels& kernels = stem_kernels();
        kernels.sine(&inc[quiet], &amp[quiet], size - quiet, kTwoPi, drive);
        kernels.saturate(&inc[quiet], size - quiet, 1.0f, 1.0f);
        std::size_t k = quiet;
        for (; k < size; ++k) {
            const float y = inc[k] / norm * gain;
            out[2 * (begin + k)] += y;
            out[2 * (begin + k) + 1] += y;
        }
    }
}

}  // namespace daxen
