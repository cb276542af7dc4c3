// The voice writer: vocal chops from the beat's chop sequence and sung "ooh" chords.
#include "compose/parts.hpp"

namespace daxen {

namespace {

// Which of the four sequenced chops a hit uses.
std::uint64_t bar_slot(const BarPlan& b) {
    // Writes one bar of the Voice stem by running the method for the plan's style kind.
    // write_voice builds a short-lived VoiceWriter over the plan, the bar and the score writer;
    // the style method uses the section flags and the bar number to choose its hits. Chops pass
    // through chop or chop_at to play_named, and chords through ooh to play_ooh_chord. The slot
    // helpers turn a bar number into a position in the beat's chop sequence.
    return b.bar % 4;
}
std::uint64_t next_slot(const BarPlan& b) {
    // Wraps at the end of each four bars: bar 3 uses slot 0, the one bar_slot gives bar 4.
    return (b.bar + 1) % 4;
}
std::uint64_t pair_slot(const BarPlan& b) {
    // For hits that fall on every second bar: bars 0, 2, 4, 6 give slots 0, 1, 2, 3, where
    // bar_slot would alternate between 0 and 2.
    return (b.bar / 2) % 4;
}

class VoiceWriter {
  public:
    VoiceWriter(const BeatPlan& plan, const BarPlan& b, ScoreWriter& m)
        : plan_(plan), b_(b), m_(m), key_(static_cast<float>(plan.transpose)) {}

    // A chop hit at an absolute frame; `shift` moves it by octaves from the beat's key.
    void chop_at(std::uint64_t at, std::uint64_t slot, float shift, float beats, float gain,
                 float pan, float send, float cutoff) {
        // Key and shift add up: a transpose of 3 with a shift of 12 plays the recording 15
        // semitones up. Length is given in beats, so 1.5 beats at 90 BPM becomes a limit of 1
        // second.
        play_named(m_, kVoice, "chop", plan_.chop_sequence[slot], at, key_ + shift,
                   beats * plan_.beat_seconds, gain, pan, send, cutoff);
    }
    void chop(float step, std::uint64_t slot, float shift, float beats, float gain, float pan,
              float send, float cutoff) {
        chop_at(grid_frame(m_, b_.bar, step), slot, shift, beats, gain, pan, send, cutoff);
    }
    void ooh(float gain, float offset, float send) {
        const OohContext ctx{b_.voicing, b_.bar, plan_.beat_seconds};
        play_ooh_chord(ctx, m_, gain, offset, send);
    }

    void soul();
    void orchestra();
    void stadium();
    void cold();
    void maximal();
    void industrial();
    void gospel();

  private:
    // References, not copies: the writer must not outlive the arguments of write_voice.
    const BeatPlan& plan_;
    const BarPlan& b_;
    ScoreWriter& m_;
    float key_;  // semitones from the chops' recorded E to the beat's tonic
};

void VoiceWriter::soul() {
    // The gate value is drawn once per beat, so a beat rests on all its even verse bars or on none
    // of them.
    const bool gated = b_.verse && b_.bar % 2 == 0 && plan_.chop_gate_draw < 0.4f;
    if (gated) return;
    chop_at(b_.bar_start, bar_slot(b_), 0.0f, 2.3f, 0.85f, 0.0f, 0.12f, 6500.0f);
    chop(10.0f, next_slot(b_), 0.0f, 1.4f, 0.75f, 0.1f, 0.12f, 6500.0f);
    // The last bar of each four adds three repeats one sixteenth apart; at 0.22 beats each is just
    // shorter than the 0.25 beat gap, so they stay separate.
    if (b_.bar % 4 == 3) {
        for (const float step : {12.0f, 13.0f, 14.0f}) {
            chop(step, next_slot(b_), 0.0f, 0.22f, 0.7f, -0.1f, 0.1f, 6500.0f);
        }
    }
}

void VoiceWriter::orchestra() {
    if (!(b_.intro || b_.hook)) return;
    if (b_.bar % 2 == 0) {
        chop_at(b_.bar_start, pair_slot(b_), 0.0f, 3.6f, 0.8f, 0.0f, 0.2f, 9000.0f);
    }
    ooh(0.1f, 0.0f, 0.3f);
}

void VoiceWriter::stadium() {
    if (b_.hook) {
        // The same chop answers itself: an octave up on the downbeat, then in the beat's key at
        // step 8.
        chop_at(b_.bar_start, bar_slot(b_), 12.0f, 1.5f, 0.55f, 0.0f, 0.25f, 9000.0f);
        chop(8.0f, bar_slot(b_), 0.0f, 2.0f, 0.6f, 0.0f, 0.2f, 9000.0f);
    } else if (b_.bar % 4 == 2) {
        // Outside the hook, one bar in four gets a chop, from the fixed slot 0 and not the bar's
        // own.
        chop(8.0f, 0, 0.0f, 2.0f, 0.5f, 0.0f, 0.4f, 5000.0f);
    }
}

void VoiceWriter::cold() {
    ooh(b_.hook ? 0.17f : 0.07f, 0.0f, 0.6f);
    if (!b_.verse && b_.bar % 2 == 0) {
        chop_at(b_.bar_start, pair_slot(b_), 0.0f, 4.0f, 0.6f, 0.0f, 0.5f, 6000.0f);
    }
}

void VoiceWriter::maximal() {
    if (b_.intro || b_.hook) {
        ooh(0.2f, 0.0f, 0.4f);
        // A second chord an octave higher at half the gain, laid over the first at the same steps.
        ooh(0.1f, 12.0f, 0.4f);
    }
    if (b_.verse && b_.bar % 2 == 1) {
        chop(8.0f, pair_slot(b_), 0.0f, 2.0f, 0.6f, 0.1f, 0.4f, 4500.0f);
    }
}

void VoiceWriter::industrial() {
    if (b_.intro || b_.hook) {
        struct Hit {
            float step;
            float shift;
            float pan;
        };
        // Hits alternate left and right, and the last drops an octave. Each lasts half a beat, two
        // steps, while the closest are three steps apart, so they do not overlap.
        constexpr Hit kFigure[] = {
            {0.0f, 0.0f, -0.3f}, {3.0f, 0.0f, 0.3f}, {6.0f, 0.0f, -0.3f}, {12.0f, -12.0f, 0.3f}};
        for (const Hit& hit : kFigure) {
            chop(hit.step, pair_slot(b_), hit.shift, 0.5f, 0.8f, hit.pan, 0.05f, 12000.0f);
        }
    } else if (b_.bar % 4 == 3) {
        chop(8.0f, 1, -12.0f, 2.0f, 0.8f, 0.0f, 0.3f, 5000.0f);
    }
}

void VoiceWriter::gospel() {
    if (b_.hook) {
        ooh(0.22f, 0.0f, 0.45f);
        ooh(0.1f, 12.0f, 0.45f);
    } else {
        ooh(0.1f, 0.0f, 0.45f);
    }
    if (b_.bar % 2 == 0) {
        // One chop per two bars, quieter in the verse; 3.8 beats ends it just before the next bar.
        chop_at(b_.bar_start, pair_slot(b_), 0.0f, 3.8f, b_.verse ? 0.45f : 0.7f, 0.0f, 0.3f,
                9000.0f);
    }
}

}  // namespace

void write_voice(const BeatPlan& plan, const BarPlan& b, ScoreWriter& m) {
    VoiceWriter w(plan, b, m);
    // There is no default, so a new StyleKind without a case here would get no voice events.
    switch (plan.kind) {
        case StyleKind::soul:
            return w.soul();
        case StyleKind::orchestra:
            return w.orchestra();
        case StyleKind::stadium:
            return w.stadium();
        case StyleKind::cold:
            return w.cold();
        case StyleKind::maximal:
            return w.maximal();
        case StyleKind::industrial:
            return w.industrial();
        case StyleKind::gospel:
            return w.gospel();
    }
}

}  // namespace daxen
