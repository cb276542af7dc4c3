// Chords: chorus notes that start at one frame rendered side by side in vector lanes, with the
// sample voices among them, adding exactly what rendering them one by one adds.
#include "render/chord.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "math/subnormal.hpp"
#include "render/chorus.hpp"
#include "render/lanes.hpp"
#include "render/sample_cursor.hpp"

namespace daxen {

namespace {

constexpr std::size_t kChunk = kChorusChunk;

// Chorus notes of a chord rendered side by side, one per lane.
constexpr std::size_t kChordLanes = kChordNotes;
static_assert(kChordLanes == sizeof(Lanes) / sizeof(float), "one note per lane");

// The saws of one oscillator slot in every lane: Saw::next_checked() lane by lane, for saws
// that checked_saws() admits. Where a lane's phase passes its top, the wrap and the two
// corrections are chosen by masks.
struct SawLanes {
    Lanes phase;
    Lanes inc;
    Lanes top;

    Lanes next() {
        phase = phase + inc;
        const LaneMask past_top = phase > top;
        if (__builtin_expect(!any_lane(past_top), 1)) return 2.0f * phase - 1.0f;
        const Lanes one = broadcast(1.0f);
        // Minus 1 where the phase wraps, minus +0 (which changes no value) elsewhere.
        phase = phase - select(phase >= one, one, Lanes{});
        Lanes s = 2.0f * phase - one;
        const LaneMask rising = phase < inc;
        const LaneMask falling = phase > top;
        // u = phase / inc after the wrap, (phase - 1) / inc before it.
        const Lanes u = select(rising, phase, phase - one) / inc;
        const Lanes after = s - (2.0f * u - u * u - one);
        const Lanes before = s - (u * u + 2.0f * u + one);
        return select(rising, after, select(falling, before, s));
    }
};

// Svf::step() lane by lane.
struct SvfLanes {
    Lanes low{};
    Lanes band{};

    Lanes step(Lanes in, Lanes g) {
        low = math::flush_subnormal(low + g * band);
        const Lanes out = low;
        band = math::flush_subnormal(band + g * (in - low - 0.9f * band));
        return out;
    }
};

// Adds the values l[k], r[k] of frames [begin + from, begin + size) of a note to its stem and,
// with a send, to the send buffer: one addition per value, as render_chorus adds them.
void add_chorus(const ChorusNote& c, std::uint64_t begin, std::size_t from, std::size_t size,
                const float* l, const float* r) {
    float* out = c.out + 2 * begin;
    float* send_out = c.send_out + 2 * begin;
    const float send = c.send;
    const bool sends = send != 0.0f;
    std::size_t k = from;
    for (; k + 4 <= size; k += 4) {
        const Lanes left = load_lanes(l + k);
        const Lanes right = load_lanes(r + k);
        const Lanes lo = __builtin_shufflevector(left, right, 0, 4, 1, 5);
        const Lanes hi = __builtin_shufflevector(left, right, 2, 6, 3, 7);
        float* o = out + 2 * k;
        store_lanes(o, load_lanes(o) + lo);
        store_lanes(o + 4, load_lanes(o + 4) + hi);
        if (sends) {
            float* so = send_out + 2 * k;
            store_lanes(so, load_lanes(so) + lo * send);
            store_lanes(so + 4, load_lanes(so + 4) + hi * send);
        }
    }
    for (; k < size; ++k) {
        out[2 * k] += l[k];
        out[2 * k + 1] += r[k];
        if (sends) {
            send_out[2 * k] += l[k] * send;
            send_out[2 * k + 1] += r[k] * send;
        }
    }
}

// One voice of a chord set up: a chorus note in a lane, a filtered sample voice in a lane of a
// group, or a sample voice rendered by its cursor.
struct ChordVoice {
    enum Kind { kNote, kLaned, kCursor } kind;
    std::size_t index;  // the note's lane, or the sample voice's group
    std::size_t slot;   // the sample voice's lane in its group
    SampleCursor sample;
};

// The chorus notes of a chord, one per lane, all starting at the same frame.
class ChorusLanes {
  public:
    explicit ChorusLanes(std::span<const ChorusNote> notes) : notes_(notes) {
        for (std::size_t k = 0; k < kChordLanes; ++k) {
            // Lanes without a note run the first note's oscillators, and their values are unused.
            const ChorusNote& c = notes[k < notes.size() ? k : 0];
            for (std::size_t o = 0; o < 5; ++o) {
                saws_[o].phase[k] = c.saws[o].phase;
                saws_[o].inc[k] = c.saws[o].inc;
                saws_[o].top[k] = c.saws[o].top;
            }
            wide_[k] = 1.0f + c.width;
            half_wide_[k] = 1.0f + 0.5f * c.width;
            half_narrow_[k] = 1.0f - 0.5f * c.width;
            narrow_[k] = 1.0f - c.width;
            if (k < notes.size()) sweep_[k] = c.sweep->data();
            longest_ = std::max(longest_, c.count);
            first_ = c.first;  // the same for every note
        }
    }

    std::uint64_t longest() const { return longest_; }

    // Computes frames [begin, begin + size) of every note; size is at most kChunk, and the
    // steps follow each other from frame 0.
    void compute(float rate, std::uint64_t begin, std::size_t size) {
        begin_ = begin;
        const std::size_t rounded = (size + 3) / 4 * 4;
        quiet_ = quiet_frames(first_, begin, size);
        for (std::size_t k = 0; k < kChordLanes; ++k) {
            // Frames a lane does not write get zeros; past a note's end its lane runs on.
            valid_[k] = 0;
            std::fill(amp_[k], amp_[k] + rounded, 0.0f);
            if (k < notes_.size() && notes_[k].count > begin) {
                valid_[k] = static_cast<std::size_t>(
                    std::min<std::uint64_t>(size, notes_[k].count - begin));
                std::memcpy(coeff_[k], sweep_[k] + begin, valid_[k] * sizeof(float));
                if (quiet_ < valid_[k]) {
                    chorus_amplitudes(notes_[k], rate, begin, quiet_, valid_[k], amp_[k]);
                }
            }
            std::fill(coeff_[k] + valid_[k], coeff_[k] + rounded, 0.0f);
        }
        for (std::size_t j = 0; j < rounded; j += 4) {
            Lanes g[4] = {load_lanes(&coeff_[0][j]), load_lanes(&coeff_[1][j]),
                          load_lanes(&coeff_[2][j]), load_lanes(&coeff_[3][j])};
            Lanes a[4] = {load_lanes(&amp_[0][j]), load_lanes(&amp_[1][j]), load_lanes(&amp_[2][j]),
                          load_lanes(&amp_[3][j])};
            transpose(g[0], g[1], g[2], g[3]);  // g[q]: frame j + q of every lane
            transpose(a[0], a[1], a[2], a[3]);
            // First the oscillators of the four frames, then the filters, so that the filters'
            // chains keep their state in registers.
            Lanes yl[4];
            Lanes yr[4];
            for (std::size_t q = 0; q < 4; ++q) {
                const Lanes o1 = saws_[0].next();
                const Lanes o2 = saws_[1].next();
                const Lanes o3 = saws_[2].next();
                const Lanes o4 = saws_[3].next();
                const Lanes o5 = saws_[4].next();
                yl[q] = wide_ * o1 + half_wide_ * o2 + o3 + half_narrow_ * o4 + narrow_ * o5;
                yr[q] = narrow_ * o1 + half_narrow_ * o2 + o3 + half_wide_ * o4 + wide_ * o5;
            }
            for (std::size_t q = 0; q < 4; ++q) {
                yl[q] = a[q] * left_.step(yl[q], g[q]);
                yr[q] = a[q] * right_.step(yr[q], g[q]);
            }
            transpose(yl[0], yl[1], yl[2], yl[3]);  // yl[k]: frames j..j+3 of lane k
            transpose(yr[0], yr[1], yr[2], yr[3]);
            for (std::size_t k = 0; k < kChordLanes; ++k) {
                store_lanes(&out_l_[k][j], yl[k]);
                store_lanes(&out_r_[k][j], yr[k]);
            }
        }
    }

    // Adds the frames of the last step that note k writes.
    void add(std::size_t k) const {
        if (quiet_ < valid_[k]) {
            add_chorus(notes_[k], begin_, quiet_, valid_[k], out_l_[k], out_r_[k]);
        }
    }

  private:
    std::span<const ChorusNote> notes_;
    SawLanes saws_[5];
    SvfLanes left_;
    SvfLanes right_;
    Lanes wide_{}, half_wide_{}, half_narrow_{}, narrow_{};
    const float* sweep_[kChordLanes] = {};
    std::uint64_t longest_ = 0;
    std::uint64_t first_ = 0;
    // The last step: its first frame, its frames before the window and each lane's frames.
    std::uint64_t begin_ = 0;
    std::size_t quiet_ = 0;
    std::size_t valid_[kChordLanes] = {};
    // Per lane: the coefficients and amplitudes of the step, then its output values.
    alignas(16) float coeff_[kChordLanes][kChunk];
    alignas(16) float amp_[kChordLanes][kChunk];
    alignas(16) float out_l_[kChordLanes][kChunk];
    alignas(16) float out_r_[kChordLanes][kChunk];
};

static_assert(kChunk == kSampleChunk, "notes and sample voices step together");

// Renders the notes and the sample voices in `voices`' order: per chunk of frames, first the
// lanes of the notes and of the filtered sample voices, then every voice's frames of the chunk
// added one voice after another, so every sample sums its voices in their order.
void render_lanes(Mixer& m, std::span<const ChorusNote> notes, std::span<ChordVoice> voices) {
    ChorusLanes chorus(notes);
    // The filtered sample voices in groups of up to four, in their order.
    std::vector<SampleLanes> groups;
    {
        std::vector<SampleCursor*> laned;
        for (ChordVoice& v : voices) {
            if (v.kind != ChordVoice::kLaned) continue;
            v.index = laned.size() / kSampleLanes;
            v.slot = laned.size() % kSampleLanes;
            laned.push_back(&v.sample);
        }
        groups.resize((laned.size() + kSampleLanes - 1) / kSampleLanes);
        for (std::size_t i = 0; i < groups.size(); ++i) {
            const std::size_t from = i * kSampleLanes;
            const std::size_t n = std::min(kSampleLanes, laned.size() - from);
            start_lanes(groups[i], std::span<SampleCursor* const>(laned.data() + from, n));
        }
    }
    std::uint64_t total = chorus.longest();
    for (const ChordVoice& v : voices) {
        if (v.kind != ChordVoice::kNote) total = std::max(total, v.sample.s.voice.count);
    }
    for (std::uint64_t begin = 0; begin < total; begin += kChunk) {
        if (begin % kStopCheckFrames == 0 && begin > 0) m.stop();
        const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, total - begin));
        if (begin < chorus.longest()) {
            chorus.compute(
                m.sample_rate, begin,
                static_cast<std::size_t>(std::min<std::uint64_t>(size, chorus.longest() - begin)));
        }
        for (SampleLanes& g : groups) {
            if (begin < g.longest) {
                compute_lanes(
                    g, begin,
                    static_cast<std::size_t>(std::min<std::uint64_t>(size, g.longest - begin)));
            }
        }
        for (ChordVoice& v : voices) {
            switch (v.kind) {
                case ChordVoice::kNote:
                    if (begin < chorus.longest()) chorus.add(v.index);
                    break;
                case ChordVoice::kLaned:
                    if (begin < groups[v.index].longest)
                        add_lane(groups[v.index], v.slot, begin, size);
                    break;
                case ChordVoice::kCursor:
                    advance(v.sample, begin + size);
                    break;
            }
        }
    }
}

}  // namespace

void render_chord(Mixer& m, std::uint64_t at, std::span<const ChordPart> parts,
                  FrameWindow window) {
    std::array<ChorusNote, kChordLanes> notes{};
    std::vector<ChordVoice> voices;
    voices.reserve(parts.size());
    std::size_t lanes = 0;
    for (const ChordPart& part : parts) {
        m.stop();
        if (part.note != nullptr) {
            if (lanes == kChordLanes) throw std::invalid_argument("more chord notes than lanes");
            if (set_up_chorus(m, part.stem, at, *part.note, window, notes[lanes])) {
                voices.push_back(ChordVoice{ChordVoice::kNote, lanes++, 0, {}});
            }
        } else {
            ChordVoice v{ChordVoice::kCursor, 0, 0, {}};
            if (start_sample(m, SampleCall{part.stem, at, part.sample}, window, v.sample)) {
                if (v.sample.s.filtered) v.kind = ChordVoice::kLaned;
                voices.push_back(v);
            }
        }
    }
    const bool checked = std::all_of(notes.begin(), notes.begin() + lanes,
                                     [](const ChorusNote& c) { return checked_saws(c.saws); });
    if (lanes == 0 || !checked) {
        // One voice after another.
        for (ChordVoice& v : voices) {
            if (v.kind == ChordVoice::kNote) {
                render_chorus(m, notes[v.index]);
            } else {
                advance(v.sample, v.sample.s.voice.count);
            }
        }
        return;
    }
    render_lanes(m, std::span<const ChorusNote>(notes.data(), lanes), voices);
}

}  // namespace daxen
