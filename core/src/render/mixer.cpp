// The Mixer and the sample voices: pitch-shifted bank slices with release, pan, send and low-pass.
#include "render/mixer.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

#include "math/kernels.hpp"
#include "math/subnormal.hpp"
#include "numeric.hpp"
#include "render/buffers.hpp"
#include "render/catmull_rom.hpp"
#include "render/lanes.hpp"
#include "render/one_pole.hpp"
#include "render/sample_cursor.hpp"
#include "simd/voice_kernels.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace daxen {

namespace {

// At and above this cutoff a voice is played without its low-pass.
constexpr float kUnfilteredCutoff = 15000.0f;

void check_stem(std::size_t stem) {
    if (stem >= kStemCount) throw std::out_of_range("stem index out of range");
}

// Frames are rendered in chunks: first the interpolated source values of the chunk, which do
// not depend on each other, then the filter, envelope and mix, which carry state from frame to
// frame. Splitting the two lets the interpolation of many frames overlap.
constexpr std::size_t kChunk = 256;

// The constants in vector lanes, made opaque to the compiler, which would otherwise rebuild
// each from memory at every use inside the loop.
inline CurveConstants<Lanes> lane_curve_constants() {
    CurveConstants<Lanes> k = {broadcast(0.5f), broadcast(2.0f), broadcast(5.0f), broadcast(4.0f),
                               broadcast(3.0f)};
#if defined(__SSE__)
    asm("" : "+x"(k.half), "+x"(k.two), "+x"(k.five), "+x"(k.four), "+x"(k.three));
#endif
    return k;
}

// Catmull-Rom values from read position `p` on, for up to `count` frames. Returns how many it
// wrote: fewer when the read position reaches the end of the slice. Away from the slice's ends
// four frames are interpolated at once in vector lanes, with exactly the scalar arithmetic.
inline std::size_t interpolate(const float* s, std::uint64_t length, double& p, double step,
                               std::size_t count, float* y) {
    const CurveConstants<Lanes> constants = lane_curve_constants();
    std::size_t k = 0;
    while (k < count) {
        if (k + 4 <= count) {
            // The positions advance one step at a time, as in the scalar loop.
            const double q0 = p;
            const double q1 = q0 + step;
            const double q2 = q1 + step;
            const double q3 = q2 + step;
            const std::uint64_t i0 = whole_frames(q0);
            const std::uint64_t i3 = whole_frames(q3);
            // Positions only grow, so checking the first and last covers all four.
            if (i0 >= 1 && i3 + 2 <= length - 1) {
                const std::uint64_t i1 = whole_frames(q1);
                const std::uint64_t i2 = whole_frames(q2);
                const Lanes t = {static_cast<float>(q0 - position_of(i0)),
                                 static_cast<float>(q1 - position_of(i1)),
                                 static_cast<float>(q2 - position_of(i2)),
                                 static_cast<float>(q3 - position_of(i3))};
                // The four taps of each frame in one load, then frames become lanes.
                Lanes p0 = load_lanes(s + i0 - 1);
                Lanes p1 = load_lanes(s + i1 - 1);
                Lanes p2 = load_lanes(s + i2 - 1);
                Lanes p3 = load_lanes(s + i3 - 1);
                transpose(p0, p1, p2, p3);
                store_lanes(y + k, catmull_rom_curve(p0, p1, p2, p3, t, constants));
                p = q3 + step;
                k += 4;
                continue;
            }
        }
        const std::uint64_t i = whole_frames(p);
        if (i + 1 >= length) return k;
        y[k] = catmull_rom(s, length, p, i);
        p = p + step;
        ++k;
    }
    return count;
}

// interpolate() for a voice with exact_positions(): the values of voice frames k, k + 1, ...
// for up to `count` frames, each frame's position computed on its own. The same values as
// interpolate() from the chain's position at frame k. Indices fit 32-bit lanes.
__attribute__((noinline)) std::size_t interpolate_exact(const float* s, std::uint64_t length,
                                                        std::uint64_t k, double step,
                                                        std::size_t count, float* y) {
    const auto tail = [&](std::size_t j) {
        const double p = position_at(k + j, step);
        const std::uint64_t i = whole_frames(p);
        if (i + 1 >= length) return false;
        y[j] = catmull_rom(s, length, p, i);
        return true;
    };
    std::size_t j = 0;
#if defined(__SSE2__)
    const CurveConstants<Lanes> constants = lane_curve_constants();
    __m128d steps = _mm_set1_pd(step);
    __m128d four = _mm_set1_pd(4.0);
    const __m128d one = _mm_set1_pd(1.0);
    asm("" : "+x"(four));
    // Frame numbers k + j, k + j + 1 and k + j + 2, k + j + 3: small integers, exact.
    __m128d ka = _mm_set_pd(position_of(k + 1), position_of(k));
    __m128d kb = _mm_set_pd(position_of(k + 3), position_of(k + 2));
    while (j + 4 <= count) {
        const __m128d pa = _mm_mul_pd(ka, steps);
        const __m128d pb = _mm_mul_pd(kb, steps);
        const __m128i ia = _mm_cvttpd_epi32(pa);
        const __m128i ib = _mm_cvttpd_epi32(pb);
        const auto i0 = static_cast<std::uint32_t>(_mm_cvtsi128_si32(ia));
        const auto i3 = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(ib, 1)));
        // Positions only grow, so checking the first and last covers all four; a position
        // out of the 32-bit range converts to 2^31, which fails the second test. Frames near
        // the slice's ends go one by one.
        if (i0 < 1 || std::uint64_t{i3} + 2 > length - 1) {
            if (!tail(j)) return j;
            ++j;
            ka = _mm_add_pd(ka, one);
            kb = _mm_add_pd(kb, one);
            continue;
        }
        const auto i1 = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(ia, 1)));
        const auto i2 = static_cast<std::uint32_t>(_mm_cvtsi128_si32(ib));
        const __m128 ta = _mm_cvtpd_ps(_mm_sub_pd(pa, _mm_cvtepi32_pd(ia)));
        const __m128 tb = _mm_cvtpd_ps(_mm_sub_pd(pb, _mm_cvtepi32_pd(ib)));
        const Lanes t = _mm_movelh_ps(ta, tb);
        Lanes p0 = load_lanes(s + i0 - 1);
        Lanes p1 = load_lanes(s + i1 - 1);
        Lanes p2 = load_lanes(s + i2 - 1);
        Lanes p3 = load_lanes(s + i3 - 1);
        transpose(p0, p1, p2, p3);
        store_lanes(y + j, catmull_rom_curve(p0, p1, p2, p3, t, constants));
        ka = _mm_add_pd(ka, four);
        kb = _mm_add_pd(kb, four);
        j += 4;
    }
#endif
    for (; j < count; ++j) {
        if (!tail(j)) return j;
    }
    return count;
}

// The voice's two one-pole low-passes in series; returns the second's output.
inline float low_pass_pair(float& l1, float& l2, float x, float c) {
    l1 = math::flush_subnormal(l1 + (x - l1) * c);
    l2 = math::flush_subnormal(l2 + (l1 - l2) * c);
    return l2;
}

// Advances the read position over `frames` output frames without interpolating, as
// interpolate() would. False when the slice ends on the way.
bool skip_positions(std::uint64_t length, double& p, double step, std::uint64_t frames) {
    for (std::uint64_t k = 0; k < frames; ++k) {
        if (whole_frames(p) + 1 >= length) return false;
        p = p + step;
    }
    return true;
}

// Renders voice frames [c.done, upto) of c.s.voice, writing only frames from c.s.first on, and
// keeps the voice's state in `c` so that a later call renders on. The frames before `first` are
// computed only as far as the voice's state needs them: the read position always, the filter's
// values when the voice is filtered.
template <bool kFiltered, bool kSends>
void render_slice(SampleCursor& c, std::uint64_t upto) {
    const SliceVoice& v = c.s.voice;
    const float release = v.release;
    const float gl = v.gain_left;
    const float gr = v.gain_right;
    const float send = v.send;
    const float cf = v.coeff;
    const std::uint64_t first = c.s.first;
    upto = std::min(upto, v.count);
    if constexpr (!kFiltered) {
        if (c.done < first && !c.ended) {
            // Only the read position moves before the window.
            if (!skip_positions(v.length, c.p, v.step, first)) {
                c.ended = true;
                return;
            }
            c.done = first;
            c.r -= first;
        }
    }
    float* out = v.out + 2 * c.done;
    float* send_out = v.send_out + 2 * c.done;
    double p = c.p;
    float l1 = c.l1;
    float l2 = c.l2;
    std::uint64_t r = c.r;
    std::uint64_t done = c.done;
    float y[kChunk];
    while (done < upto && !c.ended) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, upto - done));
        const std::size_t got = interpolate(v.source, v.length, p, v.step, want, y);
        // Frames of this chunk before `first` only move the filter.
        const std::size_t quiet =
            first > done ? static_cast<std::size_t>(std::min<std::uint64_t>(first - done, got)) : 0;
        if constexpr (kFiltered) {
            for (std::size_t k = 0; k < quiet; ++k) low_pass_pair(l1, l2, y[k], cf);
        }
        r -= quiet;
        for (std::size_t k = quiet; k < got; ++k) {
            float x = y[k];
            if constexpr (kFiltered) x = low_pass_pair(l1, l2, x, cf);
            // min(r / R, 1) without the division while r >= R, where the quotient is at least 1.
            const float rf = static_cast<float>(r);
            const float e = rf >= release ? 1.0f : rf / release;
            const float left = gl * e * x;
            const float right = gr * e * x;
            out[2 * k] += left;
            out[2 * k + 1] += right;
            if constexpr (kSends) {
                send_out[2 * k] += left * send;
                send_out[2 * k + 1] += right * send;
            }
            --r;
        }
        done += got;
        if (got < want) c.ended = true;
        out += 2 * got;
        send_out += 2 * got;
    }
    c.p = p;
    c.l1 = l1;
    c.l2 = l2;
    c.r = r;
    c.done = done;
}

}  // namespace

Mixer::Mixer(const Bank& bank_ref, std::uint64_t frame_count, float rate, const Parallel& parallel,
             StopCheck stop_check, BufferStore* buffer_store)
    : bank(&bank_ref),
      frames(frame_count),
      sample_rate(rate),
      stop(std::move(stop_check)),
      store(buffer_store) {
    parallel.for_each(kStemCount + 1, [&](std::size_t i) {
        (i < kStemCount ? stems[i] : send) = filled_buffer(2 * frame_count, 0.0f, stop, store);
    });
}

void release_send(Mixer& m) {
    std::vector<float> send = std::move(m.send);
    m.send = std::vector<float>();
    if (m.store != nullptr) m.store->give(std::move(send));
}

namespace {

// Source frames per output frame.
float playback_step(float semitones, float bank_rate, float sample_rate) {
    return math::exp2(semitones / 12.0f) * bank_rate / sample_rate;
}

std::uint64_t voice_frames(std::uint64_t length, float step, float max_seconds, float sample_rate) {
    return std::min(to_count(static_cast<float>(length - 2) / step),
                    to_count(max_seconds * sample_rate));
}

}  // namespace

std::uint64_t sample_voice_frames(const SampleVoice& v, float bank_rate, float sample_rate) {
    if (v.length <= 2) return 0;
    const float step = playback_step(v.semitones, bank_rate, sample_rate);
    return voice_frames(v.length, step, v.max_seconds, sample_rate);
}

namespace {

// Checks a sample voice and sets it up; false when it writes no frame of the window.
bool set_up_slice(Mixer& m, std::size_t stem, std::uint64_t start, std::uint64_t length,
                  std::uint64_t at, float semitones, float max_seconds, float gain, float pan,
                  float send, float cutoff, FrameWindow window, SliceSetup& out) {
    check_stem(stem);
    if (start > m.bank->samples.size() || length > m.bank->samples.size() - start) {
        throw std::out_of_range("slice outside the bank");
    }
    if (length <= 2) return false;

    const float step = playback_step(semitones, m.bank->rate, m.sample_rate);
    const std::uint64_t n = voice_frames(length, step, max_seconds, m.sample_rate);
    if (n == 0 || at >= m.frames) return false;
    const std::uint64_t end = std::min(at + std::min(n, m.frames - at), window.end);
    if (end <= at || end <= window.begin) return false;
    const float release =
        std::max(std::min(0.02f * m.sample_rate, static_cast<float>(n) / 2.0f), 1.0f);

    SliceVoice& v = out.voice;
    v = SliceVoice{};
    v.source = m.bank->samples.data() + start;
    v.length = length;
    v.out = m.stems[stem].data() + 2 * at;
    v.send_out = m.send.data() + 2 * at;
    v.count = end - at;
    v.step = static_cast<double>(step);
    v.release = release;
    v.n = n;
    v.gain_left = std::min(1.0f - pan, 1.0f) * gain;
    v.gain_right = std::min(1.0f + pan, 1.0f) * gain;
    v.send = send;
    v.coeff = one_pole_step(cutoff, m.sample_rate);

    out.first = window.begin > at ? window.begin - at : 0;
    out.filtered = cutoff < kUnfilteredCutoff;
    out.sends = send > 0.0f;
    out.exact = exact_positions(v.step, v.count, v.length);
    return true;
}

bool set_up_slice(Mixer& m, const SampleCall& call, FrameWindow window, SliceSetup& out) {
    const SampleVoice& v = *call.voice;
    return set_up_slice(m, call.stem, v.start, v.length, call.at, v.semitones, v.max_seconds,
                        v.gain, v.pan, v.send, v.cutoff, window, out);
}

}  // namespace

bool start_sample(Mixer& m, const SampleCall& call, FrameWindow window, SampleCursor& out) {
    out = SampleCursor{};
    if (!set_up_slice(m, call, window, out.s)) return false;
    out.r = out.s.voice.n;
    return true;
}

void advance(SampleCursor& c, std::uint64_t upto) {
    if (c.s.filtered) {
        c.s.sends ? render_slice<true, true>(c, upto) : render_slice<true, false>(c, upto);
    } else {
        c.s.sends ? render_slice<false, true>(c, upto) : render_slice<false, false>(c, upto);
    }
}

namespace {

// The whole voice at once.
void render(const SliceSetup& s) {
    SampleCursor c{};
    c.s = s;
    c.r = s.voice.n;
    advance(c, s.voice.count);
}

// Adds the values z[k] of a voice's frames j0 + k, j0 <= j < j1, as render_slice adds them:
// the release envelope from the frames left, the gains, the stem and the send; four frames at a
// time in vector lanes, each lane with the scalar arithmetic.
template <bool kSends>
void add_values(const SliceVoice& v, const float* z, std::uint64_t j0, std::uint64_t j1,
                const WideVoiceKernels* wide) {
    const float release = v.release;
    const float gl = v.gain_left;
    const float gr = v.gain_right;
    const float send = v.send;
    float* out = v.out;
    float* send_out = v.send_out;
    z -= j0;
    std::uint64_t j = j0;
    // The frames left: below 2^31 (a voice is cut at the loop's end, and frame counts of a
    // loop fit in 32 bits), so the 32-bit conversion gives the same float as the 64-bit one.
    const bool small = v.n < (std::uint64_t{1} << 31);
    if (small) {
        const Lanes one = broadcast(1.0f);
        const Lanes r_lanes = broadcast(release);
        const Lanes gl_lanes = broadcast(gl);
        const Lanes gr_lanes = broadcast(gr);
        if (wide != nullptr) {
            j = wide->add_before_release(z, j, j1, v.n, release, gl, gr, out, send,
                                         kSends ? send_out : nullptr);
        }
        for (; j + 4 <= j1; j += 4) {
            const auto r0 = static_cast<std::int32_t>(v.n - j);
            const Lanes x = load_lanes(z + j);
            Lanes left;
            Lanes right;
            if (static_cast<float>(r0 - 3) >= release) {
                // Before the release, in all four lanes: e = 1, and gl 1 = gl exactly.
                left = gl_lanes * x;
                right = gr_lanes * x;
            } else {
                const LaneMask r = {r0, r0 - 1, r0 - 2, r0 - 3};
                const Lanes rf = __builtin_convertvector(r, Lanes);
                const LaneMask whole = rf >= r_lanes;
                const Lanes e = select(whole, one, rf / r_lanes);
                left = gl * e * x;
                right = gr * e * x;
            }
            // Frames j, j + 1 and j + 2, j + 3, left and right interleaved.
            const Lanes lo = __builtin_shufflevector(left, right, 0, 4, 1, 5);
            const Lanes hi = __builtin_shufflevector(left, right, 2, 6, 3, 7);
            float* o = out + 2 * j;
            store_lanes(o, load_lanes(o) + lo);
            store_lanes(o + 4, load_lanes(o + 4) + hi);
            if constexpr (kSends) {
                float* so = send_out + 2 * j;
                store_lanes(so, load_lanes(so) + lo * send);
                store_lanes(so + 4, load_lanes(so + 4) + hi * send);
            }
        }
    }
    for (; j < j1; ++j) {
        const float x = z[j];
        const float rf = static_cast<float>(v.n - j);
        const float e = rf >= release ? 1.0f : rf / release;
        const float left = gl * e * x;
        const float right = gr * e * x;
        out[2 * j] += left;
        out[2 * j + 1] += right;
        if constexpr (kSends) {
            send_out[2 * j] += left * send;
            send_out[2 * j + 1] += right * send;
        }
    }
}

// A run of voices is rendered span by span of output frames. In each span every voice that
// sounds there computes its frames of the span (the filtered ones packed four to a vector, each
// lane with its voice's own filter state), and then the voices add them one after another in
// the run's order; so every sample sums its voices in that order, and only a span of values
// per voice is ever held.
constexpr std::size_t kSpan = kChunk;
// Lanes of a filter vector.
constexpr std::size_t kLaneVoices = 4;

// A voice of the run and how far it has come.
struct RunVoice {
    SliceSetup s;
    std::uint64_t at;     // output frame of the voice's frame 0
    std::uint64_t begin;  // output frame of the first frame it computes
    std::uint64_t end;    // output frame after the last one it computes
    std::uint64_t write;  // first output frame it writes
    // Read position of the next frame it computes; with exact positions (s.exact) the number
    // of that frame instead, an integer below 2^29 and so exact in an f64.
    double p = 0.0;
    float l1 = 0.0f;  // its two low-passes
    float l2 = 0.0f;
    float* y = nullptr;  // its values in the current span
    std::size_t a = 0;   // its frames of the current span, relative to the span
    std::size_t b = 0;
};

// Four frames of the two low-passes in every lane, w[q] from input to output, without the
// subnormal flushes; true when no value written to the state was below the smallest normal
// f32 in magnitude, where the flushes change nothing and the result is the exact one. False
// (a zero, or a subnormal, which a filter settling to silence gives) leaves the caller to run
// the four frames again with the flushes.
inline bool low_pass_block(Lanes& a1, Lanes& a2, Lanes c, Lanes* w) {
#if defined(__SSE__)
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    // The smallest magnitude so far: a NaN (not subnormal) as the first operand leaves it.
    __m128 least = _mm_set1_ps(std::numeric_limits<float>::infinity());
    for (std::size_t q = 0; q < 4; ++q) {
        a1 = a1 + (w[q] - a1) * c;
        least = _mm_min_ps(_mm_and_ps(a1, magnitude), least);
        a2 = a2 + (a1 - a2) * c;
        least = _mm_min_ps(_mm_and_ps(a2, magnitude), least);
        w[q] = a2;
    }
    const __m128 small = _mm_cmplt_ps(least, _mm_set1_ps(std::numeric_limits<float>::min()));
    return _mm_movemask_ps(small) == 0;
#else
    (void)a1;
    (void)a2;
    (void)c;
    (void)w;
    return false;
#endif
}

// Runs the two low-passes of the filtered voices f[0..count) over one span of their values in
// place, four voices to a vector; `rows` holds kSpan values per voice, padded with silent rows
// to a whole number of vectors.
void filter_span(RunVoice* const* f, std::size_t count, float* rows) {
    const std::size_t vectors = (count + kLaneVoices - 1) / kLaneVoices;
    constexpr std::size_t kMaxVectors = 16;
    for (std::size_t g0 = 0; g0 < vectors; g0 += kMaxVectors) {
        const std::size_t n = std::min(kMaxVectors, vectors - g0);
        Lanes l1[kMaxVectors];
        Lanes l2[kMaxVectors];
        Lanes c[kMaxVectors];
        for (std::size_t g = 0; g < n; ++g) {
            for (std::size_t k = 0; k < kLaneVoices; ++k) {
                const std::size_t i = (g0 + g) * kLaneVoices + k;
                // A silent lane holds 1 with coefficient 0: it stays 1 and never looks small
                // to low_pass_block().
                l1[g][k] = i < count ? f[i]->l1 : 1.0f;
                l2[g][k] = i < count ? f[i]->l2 : 1.0f;
                c[g][k] = i < count ? f[i]->s.voice.coeff : 0.0f;
            }
        }
        for (std::size_t j = 0; j < kSpan; j += 4) {
            for (std::size_t g = 0; g < n; ++g) {
                float* y0 = rows + (g0 + g) * kLaneVoices * kSpan + j;
                Lanes w0 = load_lanes(y0), w1 = load_lanes(y0 + kSpan);
                Lanes w2 = load_lanes(y0 + 2 * kSpan), w3 = load_lanes(y0 + 3 * kSpan);
                transpose(w0, w1, w2, w3);  // w_q: frame j + q of every lane
                Lanes a1 = l1[g];
                Lanes a2 = l2[g];
                const Lanes cv = c[g];
                Lanes w[4] = {w0, w1, w2, w3};
                if (!low_pass_block(a1, a2, cv, w)) {
                    a1 = l1[g];
                    a2 = l2[g];
                    w[0] = w0;
                    w[1] = w1;
                    w[2] = w2;
                    w[3] = w3;
                    for (std::size_t q = 0; q < 4; ++q) {
                        a1 = math::flush_subnormal(a1 + (w[q] - a1) * cv);
                        a2 = math::flush_subnormal(a2 + (a1 - a2) * cv);
                        w[q] = a2;
                    }
                }
                l1[g] = a1;
                l2[g] = a2;
                transpose(w[0], w[1], w[2], w[3]);  // w_k: frames j..j+3 of lane k
                store_lanes(y0, w[0]);
                store_lanes(y0 + kSpan, w[1]);
                store_lanes(y0 + 2 * kSpan, w[2]);
                store_lanes(y0 + 3 * kSpan, w[3]);
            }
        }
        for (std::size_t g = 0; g < n; ++g) {
            for (std::size_t k = 0; k < kLaneVoices; ++k) {
                const std::size_t i = (g0 + g) * kLaneVoices + k;
                if (i >= count) break;
                f[i]->l1 = l1[g][k];
                f[i]->l2 = l2[g][k];
            }
        }
    }
}

void render_run(Mixer& m, std::vector<RunVoice>& voices, std::vector<float>& scratch) {
    if (voices.empty()) return;
    // Voices start computing in the order of their first frames.
    std::vector<std::size_t> order(voices.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
        return voices[x].begin < voices[y].begin;
    });
    std::vector<std::size_t> active;  // the sounding voices, in the run's order
    std::vector<RunVoice*> filtered;  // the filtered ones among them
    const WideVoiceKernels* wide = wide_voice_kernels();
    std::size_t next = 0;
    std::uint64_t t = voices[order[0]].begin;
    while (next < order.size() || !active.empty()) {
        if (active.empty()) t = std::max(t, voices[order[next]].begin);
        const std::uint64_t span_end = t + kSpan;
        for (; next < order.size() && voices[order[next]].begin < span_end; ++next) {
            m.stop();
            const std::size_t i = order[next];
            active.insert(std::upper_bound(active.begin(), active.end(), i), i);
        }
        // Rows of values: the filtered voices first, in whole vectors, then the open ones.
        filtered.clear();
        for (const std::size_t i : active) {
            if (voices[i].s.filtered) filtered.push_back(&voices[i]);
        }
        const std::size_t filter_rows =
            (filtered.size() + kLaneVoices - 1) / kLaneVoices * kLaneVoices;
        const std::size_t rows = filter_rows + active.size() - filtered.size();
        if (scratch.size() < rows * kSpan) scratch.resize(rows * kSpan);
        std::size_t filtered_row = 0;
        std::size_t open_row = filter_rows;
        for (const std::size_t i : active) {
            RunVoice& v = voices[i];
            v.y = scratch.data() + (v.s.filtered ? filtered_row++ : open_row++) * kSpan;
            v.a = static_cast<std::size_t>(std::max(t, v.begin) - t);
            v.b = static_cast<std::size_t>(std::min(span_end, v.end) - t);
        }
        // Interpolated source values. Voices with exact positions compute each frame's read
        // position on its own; the others carry their chain of additions.
        for (const std::size_t i : active) {
            RunVoice& v = voices[i];
            if (v.a >= v.b) continue;
            const SliceVoice& sv = v.s.voice;
            const std::size_t want = v.b - v.a;
            std::size_t got;
            if (v.s.exact) {
                const auto k = static_cast<std::uint64_t>(v.p);
                got = wide != nullptr
                          ? wide->interpolate(sv.source, sv.length, k, sv.step, want, v.y + v.a)
                          : interpolate_exact(sv.source, sv.length, k, sv.step, want, v.y + v.a);
                v.p = position_of(k + got);
            } else {
                got = interpolate(sv.source, sv.length, v.p, sv.step, want, v.y + v.a);
            }
            if (got < want) {
                // The slice ends on the way: the voice stops there, as render_slice stops.
                v.b = v.a + got;
                v.end = t + v.b;
            }
        }
        // The filters read silence outside their voices' frames: before a voice starts its
        // state stays zero, after it ends its values are not used.
        if (!filtered.empty()) {
            for (RunVoice* v : filtered) {
                std::fill(v->y, v->y + v->a, 0.0f);
                std::fill(v->y + v->b, v->y + kSpan, 0.0f);
            }
            std::fill(scratch.data() + filtered.size() * kSpan,
                      scratch.data() + filter_rows * kSpan, 0.0f);
            filter_span(filtered.data(), filtered.size(), scratch.data());
        }
        // The voices' values into the stems and the send, in the run's order.
        for (const std::size_t i : active) {
            RunVoice& v = voices[i];
            const std::uint64_t from = std::max(t + v.a, v.write);
            const std::uint64_t to = t + v.b;
            if (from >= to) continue;
            const float* z = v.y + (from - t);
            v.s.sends ? add_values<true>(v.s.voice, z, from - v.at, to - v.at, wide)
                      : add_values<false>(v.s.voice, z, from - v.at, to - v.at, wide);
        }
        // Voices that end in the span leave it.
        std::size_t kept = 0;
        for (const std::size_t i : active) {
            if (voices[i].end > span_end) active[kept++] = i;
        }
        active.resize(kept);
        t = span_end;
    }
}

}  // namespace

void start_lanes(SampleLanes& g, std::span<SampleCursor* const> voices) {
    if (voices.empty() || voices.size() > kSampleLanes) {
        throw std::invalid_argument("a lane group holds one to four voices");
    }
    g = SampleLanes{};
    g.size = voices.size();
    for (std::size_t k = 0; k < g.size; ++k) {
        if (!voices[k]->s.filtered) throw std::invalid_argument("lanes hold filtered voices");
        g.voices[k] = voices[k];
        g.frames[k] = voices[k]->s.voice.count;
        g.c[k] = voices[k]->s.voice.coeff;
        g.longest = std::max(g.longest, g.frames[k]);
    }
}

// The low-passes of up to four voices run in the lanes of one vector, each lane over its own
// voice's frames from the voice's start, exactly as render_slice runs each.
void compute_lanes(SampleLanes& g, std::uint64_t done, std::size_t size) {
    const std::size_t lanes = g.size;
    alignas(16) std::array<std::array<float, kChunk>, kSampleLanes> y;
    std::array<std::size_t, kSampleLanes> want{};
    for (std::size_t k = 0; k < lanes; ++k) {
        want[k] = done < g.frames[k]
                      ? static_cast<std::size_t>(std::min<std::uint64_t>(size, g.frames[k] - done))
                      : 0;
    }
    // Interpolated source values; a lane past its voice's end reads silence. Voices with exact
    // positions compute each frame's position from its number; the others carry their chain.
    const WideVoiceKernels* wide = wide_voice_kernels();
    for (std::size_t k = 0; k < lanes; ++k) {
        if (want[k] == 0) continue;
        const SliceSetup& sk = g.voices[k]->s;
        const SliceVoice& v = sk.voice;
        std::size_t got;
        if (sk.exact) {
            got = wide != nullptr
                      ? wide->interpolate(v.source, v.length, done, v.step, want[k], y[k].data())
                      : interpolate_exact(v.source, v.length, done, v.step, want[k], y[k].data());
        } else {
            got = interpolate(v.source, v.length, g.p[k], v.step, want[k], y[k].data());
        }
        if (got < want[k]) {
            // The slice ends on the way: the voice stops there, as render_slice stops.
            want[k] = got;
            g.frames[k] = done + got;
        }
    }
    for (std::size_t k = 0; k < kSampleLanes; ++k) {
        std::fill(y[k].begin() + static_cast<std::ptrdiff_t>(want[k]), y[k].begin() + size, 0.0f);
    }
    Lanes c = g.c;
    Lanes l1 = g.l1;
    Lanes l2 = g.l2;
    // A lane without a voice, or past its voice's end, holds 1 with coefficient 0 (its values
    // are not used): it stays 1 and never looks small to low_pass_block().
    for (std::size_t k = 0; k < kSampleLanes; ++k) {
        if (k < lanes && want[k] > 0) continue;
        c[k] = 0.0f;
        l1[k] = 1.0f;
        l2[k] = 1.0f;
    }
    // Four frames at a time; the chunks are whole multiples of four but the last.
    std::size_t j = 0;
    for (; j + 4 <= size; j += 4) {
        Lanes x0 = load_lanes(&y[0][j]), x1 = load_lanes(&y[1][j]);
        Lanes x2 = load_lanes(&y[2][j]), x3 = load_lanes(&y[3][j]);
        transpose(x0, x1, x2, x3);  // x_q: frame j + q of every voice
        Lanes w[4] = {x0, x1, x2, x3};
        const Lanes a1 = l1;
        const Lanes a2 = l2;
        if (!low_pass_block(l1, l2, c, w)) {
            l1 = a1;
            l2 = a2;
            w[0] = x0;
            w[1] = x1;
            w[2] = x2;
            w[3] = x3;
            for (std::size_t q = 0; q < 4; ++q) {
                l1 = math::flush_subnormal(l1 + (w[q] - l1) * c);
                l2 = math::flush_subnormal(l2 + (l1 - l2) * c);
                w[q] = l2;
            }
        }
        transpose(w[0], w[1], w[2], w[3]);  // w_k: frames j..j+3 of voice k
        for (std::size_t k = 0; k < kSampleLanes; ++k) store_lanes(&g.z[k][j], w[k]);
    }
    for (; j < size; ++j) {
        const Lanes x = {y[0][j], y[1][j], y[2][j], y[3][j]};
        l1 = math::flush_subnormal(l1 + (x - l1) * c);
        l2 = math::flush_subnormal(l2 + (l1 - l2) * c);
        for (std::size_t k = 0; k < kSampleLanes; ++k) g.z[k][j] = l2[k];
    }
    g.l1 = l1;
    g.l2 = l2;
}

void add_lane(const SampleLanes& g, std::size_t k, std::uint64_t done, std::size_t size) {
    const SampleCursor& c = *g.voices[k];
    const std::uint64_t from = std::max(done, c.s.first);
    const std::uint64_t to = std::min(done + size, g.frames[k]);
    if (from >= to) return;
    const float* z = g.z[k] + (from - done);
    const WideVoiceKernels* wide = wide_voice_kernels();
    c.s.sends ? add_values<true>(c.s.voice, z, from, to, wide)
              : add_values<false>(c.s.voice, z, from, to, wide);
}

namespace {}  // namespace

void play_sample(Mixer& m, std::size_t stem, std::uint64_t start, std::uint64_t length,
                 std::uint64_t at, float semitones, float max_seconds, float gain, float pan,
                 float send, float cutoff, FrameWindow window) {
    SliceSetup s{};
    if (set_up_slice(m, stem, start, length, at, semitones, max_seconds, gain, pan, send, cutoff,
                     window, s)) {
        render(s);
    }
}

void play_samples(Mixer& m, std::span<const SampleCall> calls, FrameWindow window) {
    std::vector<float> scratch;
    play_samples(m, calls, window, scratch);
}

void play_samples(Mixer& m, std::span<const SampleCall> calls, FrameWindow window,
                  std::vector<float>& scratch) {
    std::vector<RunVoice> voices;
    voices.reserve(calls.size());
    for (const SampleCall& call : calls) {
        m.stop();
        RunVoice v{};
        if (!set_up_slice(m, call, window, v.s)) continue;
        v.at = call.at;
        v.begin = call.at;
        v.end = call.at + v.s.voice.count;
        v.write = call.at + v.s.first;
        const SliceVoice& sv = v.s.voice;
        if (!v.s.filtered && v.s.first > 0) {
            // An open voice carries no state but its read position: it starts at the window,
            // unless the slice ends before (positions only grow: the last frame before tells).
            if (v.s.exact) {
                if (whole_frames(position_at(v.s.first - 1, sv.step)) + 1 >= sv.length) continue;
                v.p = position_of(v.s.first);
            } else if (!skip_positions(sv.length, v.p, sv.step, v.s.first)) {
                continue;
            }
            v.begin = v.write;
        }
        voices.push_back(v);
    }
    render_run(m, voices, scratch);
}

}  // namespace daxen
