// The render loop and its meters against a sample-by-sample model, over long random sessions.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "block_key.hpp"
#include "render_rig.hpp"

namespace daxen {
namespace {

using test::Block;

// Transport lock, notes and samples written out step by step with no shortcuts: notes at
// their samples, one fade update, four smoother steps and one frame per sample.
class Model {
  public:
    // The rate must equal the plug-in's, since fade and ramp lengths both derive from it.
    explicit Model(float rate) : rate_(rate) {}

    // A new ramp starts from the current gain, even halfway through an old one. At 1000 Hz a
    // change from 1.0 to 0.5 takes 20 steps of -0.025.
    void set_gain(std::size_t k, float value) {
        Smooth& s = gains_[k];
        if (value == s.target) return;  // only a change starts a ramp
        s.target = value;
        s.steps = GainSmoother::ramp_steps(rate_);
        if (s.steps == 0) {
            s.current = value;
        } else {
            s.step = (s.target - s.current) / static_cast<float>(s.steps);
        }
    }

    // `beat` is what plays during the block; `took_over` when it has just arrived.
    void block(const Beat* beat, bool took_over, const std::vector<NoteEvent>& notes,
               const Transport& transport, std::uint32_t n, std::size_t stem_buses,
               const std::array<std::uint32_t, 4>& channels) {
        // A new beat fades in from silence, but the position is kept; if it lies past the end of a
        // shorter beat, the wrap in the sample loop brings it to 0.
        if (took_over) fade_ = 0.0f;
        const auto host = host_position(transport);
        const bool locked = transport.playing && host && beat != nullptr;
        // While locked, the position is derived afresh from the host in each block, so it follows
        // host jumps and loops.
        if (locked) position_ = loop_position(*host, beat->frames);
        // Each note acts at its sample: clamped into the block, never before the one before.
        std::vector<std::uint32_t> at;
        // In a 64-frame block, timings 5, 2, 70 become 5, 5, 63. An empty block is handled apart
        // because n - 1 would wrap around.
        std::uint32_t earliest = 0;
        for (const NoteEvent& e : notes) {
            at.push_back(n == 0 ? 0 : std::clamp(e.timing, earliest, n - 1));
            earliest = at.back();
        }
        const auto apply = [&](const NoteEvent& e) {
            if (e.kind == NoteEventKind::note_on) {
                // Only the first held note restarts the beat, and only when the host does not
                // dictate the position.
                if (held_ == 0 && !locked) position_ = 0;
                ++held_;
            } else if (e.kind == NoteEventKind::note_off && held_ > 0) {
                // A note-off with nothing held is ignored, which keeps the unsigned count from
                // wrapping.
                --held_;
            }
        };
        // The sample loop does not run for an empty block, yet its notes must still change the
        // held count.
        if (n == 0) {
            for (const NoteEvent& e : notes) apply(e);
        }
        std::size_t next_note = 0;
        peaks_ = {};
        mix_l_.assign(n, 0.0f);
        mix_r_.assign(n, 0.0f);
        // Silent samples leave the stem buffers at the sentinel while the mix gets zeros, so the
        // comparison also catches stray stem writes.
        for (std::size_t k = 0; k < 4; ++k) {
            stem_l_[k].assign(n, Block::kUntouched);
            stem_r_[k].assign(n, Block::kUntouched);
        }
        // A full fade takes 5 ms: at 1000 Hz each sample moves it by 0.2.
        const float s = 1.0f / (rate_ * 0.005f);
        for (std::uint32_t i = 0; i < n; ++i) {
            while (next_note < notes.size() && at[next_note] == i) apply(notes[next_note++]);
            const bool gate = transport.playing || held_ > 0;
            fade_ = gate ? std::min(fade_ + s, 1.0f) : std::max(fade_ - s, 0.0f);
            std::array<float, 4> g{};
            // Gains advance before the silence check, so ramps keep running while nothing sounds.
            for (std::size_t k = 0; k < 4; ++k) g[k] = step(gains_[k]);
            if (beat == nullptr || !(fade_ > 0.0f)) continue;
            // The wrap comes before the read, not after the increment, so a block may end with the
            // position equal to the frame count.
            if (position_ >= beat->frames) position_ = 0;
            float l = 0.0f;
            float r = 0.0f;
            for (std::size_t k = 0; k < 4; ++k) {
                // Results are compared exactly, so the order of these multiplications and of the
                // sums below matters: regrouping them could change the last bit.
                const float a = g[k] * fade_;
                const float lk = beat->stems[k][2 * position_] * a;
                const float rk = beat->stems[k][2 * position_ + 1] * a;
                // A stem without two channels is not written, but it still counts in the mix and
                // in its peak.
                if (k < stem_buses && channels[k] >= 2) {
                    stem_l_[k][i] = lk;
                    stem_r_[k][i] = rk;
                }
                l = l + lk;
                r = r + rk;
                peaks_[k] = std::max(peaks_[k], std::max(std::fabs(lk), std::fabs(rk)));
            }
            mix_l_[i] = l;
            mix_r_[i] = r;
            // The position moves only on samples that sound, so a faded-out beat waits where it
            // stopped.
            ++position_;
        }
        // The meters hear of a block whose beat still sounds at its end.
        if (!((transport.playing || held_ > 0) && fade_ > 0.0f)) peaks_ = {};
    }

    const std::vector<float>& mix_l() const { return mix_l_; }
    const std::vector<float>& mix_r() const { return mix_r_; }
    const std::vector<float>& stem_l(std::size_t k) const { return stem_l_[k]; }
    const std::vector<float>& stem_r(std::size_t k) const { return stem_r_[k]; }
    std::uint64_t position() const { return position_; }
    float fade() const { return fade_; }
    // The largest magnitude each stem sent out in the block, for the meters.
    float peak(std::size_t k) const { return peaks_[k]; }

  private:
    // Once steps reaches 0, current equals target; set_gain relies on this when it starts the next
    // ramp from current.
    struct Smooth {
        float current = 1.0f;
        float target = 1.0f;
        float step = 0.0f;
        std::int32_t steps = 0;
    };
    static float step(Smooth& s) {
        if (s.steps <= 0) return s.target;
        --s.steps;
        // The final step assigns the target, so rounding in the added steps leaves no remainder.
        s.current = s.steps == 0 ? s.target : s.current + s.step;
        return s.current;
    }

    float rate_;
    float fade_ = 0.0f;
    std::uint64_t position_ = 0;
    std::uint32_t held_ = 0;
    std::array<Smooth, 4> gains_{};
    std::array<float, 4> peaks_{};
    std::vector<float> mix_l_, mix_r_;
    std::array<std::vector<float>, 4> stem_l_, stem_r_;
};

// Only the first n samples count, as the block buffer may be longer than the model's.
bool same(const std::vector<float>& got, const std::vector<float>& want, std::uint32_t n) {
    return std::equal(want.begin(), want.begin() + n, got.begin());
}

// All choices come from one seeded generator, so a failing block can be reproduced; adding or
// moving a draw changes everything after it. It returns void because the ASSERT macros need that.
void run_session(float rate, std::uint32_t seed) {
    std::mt19937 random(seed);
    const auto chance = [&](double p) { return std::bernoulli_distribution(p)(random); };
    const auto pick = [&](std::uint32_t lo, std::uint32_t hi) {
        return std::uniform_int_distribution<std::uint32_t>(lo, hi)(random);
    };

    test::Rig rig;
    rig.plugin.activate(rate);
    rig.plugin.reset();
    rig.transport.sample_rate = rate;
    Model model(rate);
    std::int64_t host_clock = 0;
    const Beat* previous = nullptr;
    const std::uint32_t sizes[] = {0, 1, 2, 5, 64, 257, 1000};
    int take_overs = 0;
    int sounding_blocks = 0;

    for (int b = 0; b < 4000; ++b) {
        if (chance(0.02)) rig.params().beat.set_plain(static_cast<float>(pick(1, 9999)));
        // A beat is offered only while the playing one does not match the last request, and then
        // only at times, so requests wait for varying numbers of blocks.
        if (rig.plugin.playing() == nullptr ||
            !(rig.plugin.playing()->request == rig.plugin.last_requested())) {
            // About a third of the beats have 1 to 4 frames, which makes them loop many times
            // within one block.
            if (chance(0.3)) rig.offer(pick(1, 3) == 1 ? pick(1, 4) : pick(5, 3000));
        }
        for (std::size_t k = 0; k < 4; ++k) {
            if (chance(0.03)) {
                const float gain =
                    chance(0.2) ? 0.0f
                                : std::uniform_real_distribution<float>(0.0f, kMaxGain)(random);
                rig.params().stem_gain(k).set_plain(gain);
                // The model gets the same gain before the same block, so both ramps start on the
                // same sample.
                model.set_gain(k, gain);
            }
        }
        const std::uint32_t n = sizes[pick(0, 6)];
        // Notes in time order anywhere in the block, now and then one beyond it or out of
        // order.
        std::vector<NoteEvent> notes;
        std::uint32_t when = 0;
        // Starting values of 3 or more give no notes, so two thirds of the blocks have none and
        // the rest have one to three.
        for (std::uint32_t e = pick(0, 8); e < 3; ++e) {
            notes.push_back(chance(0.5) ? test::note_on() : test::note_off());
            if (chance(0.1)) {
                notes.back().timing = pick(0, n + 3);
            } else {
                // The time may reach n, one past the last sample, which exercises the clamp.
                when = std::min(n, when + pick(0, n));
                notes.back().timing = when;
            }
        }
        if (chance(0.03)) rig.transport.playing = !rig.transport.playing;
        rig.transport.position_samples.reset();
        // Without a position a playing transport leaves the beat running freely, so both modes and
        // the changes between them occur.
        if (rig.transport.playing && chance(0.7)) rig.transport.position_samples = host_clock;

        const std::size_t stem_buses = pick(0, 4) == 0 ? pick(0, 3) : 4;
        std::array<std::uint32_t, 4> channels{};
        for (std::size_t k = 0; k < 4; ++k) {
            channels[k] = chance(0.8) ? 2 : pick(0, 1);
            rig.block.set_stem_channels(k, channels[k]);
        }

        rig.block.fill_sentinel();
        const ProcessContext context{rig.transport, notes, rig.poster.poster()};
        rig.plugin.process(rig.block.mix(), rig.block.stems().first(stem_buses), n, context);
        const Beat* playing = rig.plugin.playing();
        // The plug-in runs first because the model takes from it which beat plays; the moment of a
        // take-over is therefore not checked here.
        model.block(playing, playing != previous, notes, rig.transport, n, stem_buses, channels);
        take_overs += playing != previous ? 1 : 0;
        sounding_blocks += n > 0 && model.mix_l()[n - 1] != 0.0f ? 1 : 0;
        previous = playing;
        // The host clock also advances while stopped, so a later lock can land far from where the
        // beat paused.
        host_clock += n;

        ASSERT_TRUE(same(rig.block.mix_l(), model.mix_l(), n)) << "block " << b;
        ASSERT_TRUE(same(rig.block.mix_r(), model.mix_r(), n)) << "block " << b;
        for (std::size_t k = 0; k < 4; ++k) {
            ASSERT_TRUE(same(rig.block.stem_l(k), model.stem_l(k), n)) << "block " << b;
            ASSERT_TRUE(same(rig.block.stem_r(k), model.stem_r(k), n)) << "block " << b;
        }
        // Hidden state is compared as well, so a drift shows even in a block that is silent.
        ASSERT_EQ(rig.plugin.play_position(), model.position()) << "block " << b;
        ASSERT_EQ(rig.plugin.fade_level(), model.fade()) << "block " << b;
        for (std::size_t k = 0; k < 4; ++k) {
            ASSERT_EQ(rig.plugin.view_feed().take_peak(k), model.peak(k)) << "block " << b;
        }
    }
    // The session must actually have played and swapped beats.
    EXPECT_GT(take_overs, 20);
    // Without these minimums a session that stayed silent could agree with the model and prove
    // little.
    EXPECT_GT(sounding_blocks, 1000);
}

// Short fades and ramps (5 and 20 samples at 1000 Hz) make every transition frequent.
TEST(RenderLoopModel, MatchesSampleBySampleModelAt1000Hz) {
    run_session(1000.0f, 1);
    run_session(1000.0f, 2);
}

// Here a ramp takes 882 samples and a fade about 221, so they often span several blocks and test
// the state carried between them.
TEST(RenderLoopModel, MatchesSampleBySampleModelAt44100Hz) {
    run_session(44100.0f, 3);
}

}  // namespace
}  // namespace daxen
