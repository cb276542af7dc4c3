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
#include "render/chorus.hpp"
#include "render/one_pole.hpp"
#include "simd/stem_kernels.hpp"

namespace daxen {

namespace {

constexpr std::size_t kChunk = kChorusChunk;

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

float note_frequency(float note) {
    return 440.0f * math::exp2((note - 69.0f) / 12.0f);
}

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

}  // namespace

bool set_up_chorus(Mixer& m, std::size_t stem, std::uint64_t at, const SynthNoteVoice& v,
                   FrameWindow window, ChorusNote& c) {
    if (stem >= kStemCount) throw std::out_of_range("stem index out of range");
    const float rate = m.sample_rate;
    const std::uint64_t n = to_count(v.seconds * rate);
    if (n == 0 || at >= m.frames) return false;
    const float f0 = note_frequency(v.note);
    for (std::size_t k = 0; k < c.saws.size(); ++k) {
        const float inc = kChorusRatios[k] * f0 / rate;
        c.saws[k] = Saw{v.phases[k], inc, 1.0f - inc};
    }
    c.count = window_count(at, std::min(n, m.frames - at), window);
    if (c.count == 0) return false;
    c.first = window.begin > at ? window.begin - at : 0;
    c.gain = v.gain;
    c.width = v.width;
    c.send = v.send;
    c.n = n;
    c.out = m.stems[stem].data() + 2 * at;
    c.send_out = m.send.data() + 2 * at;
    // The filter coefficient of frame j depends only on j, the rate, the cutoff and its sweep, so
    // it comes from the thread's tables.
    const float cutoff = v.cutoff;
    const float env_amount = v.env_amount;
    const float fc_max = 0.2f * rate;
    c.sweep = frame_table({rate, cutoff, env_amount, 0.0f}, c.count, m.stop, [&](std::uint64_t j) {
        const float t = static_cast<float>(j) / rate;
        const float fc = std::min((1.0f + env_amount * math::exp(-t / 0.18f)) * cutoff, fc_max);
        return 2.0f * math::sin(kPi * fc / rate);
    });
    return true;
}

void chorus_amplitudes(const ChorusNote& c, float rate, std::uint64_t begin, std::size_t from,
                       std::size_t size, float* amp) {
    const float release = 0.03f * rate;
    const float gain = c.gain;
    if (from >= size) return;
    // Both ramps are monotonic in the frame: where the first frame has risen and the last has
    // not begun to fall, every frame between has the amplitude 1 * 1 * gain * 0.2.
    const std::uint64_t last = begin + size - 1;
    if (static_cast<float>(begin + from) / rate >= 0.004f &&
        static_cast<float>(c.n - last) >= release) {
        std::fill(amp + from, amp + size, 1.0f * 1.0f * gain * 0.2f);
        return;
    }
    for (std::size_t k = from; k < size; ++k) {
        const std::uint64_t j = begin + k;
        const float t = static_cast<float>(j) / rate;
        // Each ramp is min(q, 1); the division is skipped where the quotient is at least 1.
        const float left_over = static_cast<float>(c.n - j);
        const float fall = left_over >= release ? 1.0f : left_over / release;
        const float rise = t >= 0.004f ? 1.0f : t / 0.004f;
        amp[k] = fall * rise * gain * 0.2f;
    }
}

namespace {

template <bool kSends, bool kChecked>
void render_chorus(Mixer& m, ChorusNote c) {
    const float width = c.width;
    const float send = c.send;
    const std::uint64_t count = c.count;
    const std::uint64_t first = c.first;
    std::array<Saw, 5>& saws = c.saws;
    // Stereo weights of o1..o5 per channel.
    const float wide = 1.0f + width;
    const float half_wide = 1.0f + 0.5f * width;
    const float half_narrow = 1.0f - 0.5f * width;
    const float narrow = 1.0f - width;

    float* out = c.out;
    float* send_out = c.send_out;
    Svf left;
    Svf right;
    // Per chunk, first the amplitude of every frame, which depends only on the frame's time, then
    // the oscillators and filters, which carry state.
    const float* sweep = c.sweep->data();
    std::array<float, kChunk> amp{};
    for (std::uint64_t begin = 0; begin < count; begin += kChunk) {
        if (begin % kStopCheckFrames == 0 && begin > 0) m.stop();
        const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, count - begin));
        const float* coeff = sweep + begin;
        const std::size_t quiet = quiet_frames(first, begin, size);
        chorus_amplitudes(c, m.sample_rate, begin, quiet, size, amp.data());
        for (std::size_t k = 0; k < size; ++k) {
            float o[5];
            for (std::size_t i = 0; i < 5; ++i) {
                if constexpr (kChecked) {
                    o[i] = saws[i].next_checked();
                } else {
                    o[i] = saws[i].next();
                }
            }
            const float o1 = o[0], o2 = o[1], o3 = o[2], o4 = o[3], o5 = o[4];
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

void render_chorus(Mixer& m, const ChorusNote& c) {
    if (checked_saws(c.saws)) {
        c.send != 0.0f ? render_chorus<true, true>(m, c) : render_chorus<false, true>(m, c);
    } else {
        c.send != 0.0f ? render_chorus<true, false>(m, c) : render_chorus<false, false>(m, c);
    }
}

void render_synth_note(Mixer& m, std::size_t stem, std::uint64_t at, const SynthNoteVoice& v,
                       FrameWindow window) {
    ChorusNote c{};
    if (set_up_chorus(m, stem, at, v, window, c)) render_chorus(m, c);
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
