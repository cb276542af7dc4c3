// The composer's voices: each resolves its recording or draws its phases and appends one event.
#include "compose/score_writer.hpp"

#include <stdexcept>
#include <utility>

#include "render/mixer.hpp"
#include "render/synth.hpp"

namespace daxen {

namespace {

// Turns requests for notes into ScoreEvents, each pairing a voice to render with facts about it in
// beats. play_named and play_note find a recording and go through record_sample, while synth_note
// and synth_808 fill in their voice directly; all four paths end in add_event. play_ooh_chord is
// built from repeated play_note calls. Events are appended in call order, not sorted by time.
void check_stem(std::size_t stem) {
    if (stem >= kStemCount) throw std::out_of_range("stem index out of range");
}

double frames_per_beat(const ScoreWriter& m) {
    return static_cast<double>(m.beat_seconds) * static_cast<double>(m.sample_rate);
}

void add_event(ScoreWriter& m, std::size_t stem, std::uint64_t at,
               std::variant<SampleVoice, SynthNoteVoice, Synth808Voice> voice,
               std::string_view instrument, float note, float velocity,
               std::uint64_t sounding_frames) {
    // A voice that would sound no frame of the loop is left out of the score.
    if (sounding_frames == 0 || at >= m.frames) return;
    // At 120 BPM and 48000 Hz a beat is 24000 frames, so an event at frame 36000 starts at beat
    // 1.5. A zero beat length gives 0 for both facts instead of a division by zero.
    const double per_beat = frames_per_beat(m);
    ScoreEvent e;
    e.stem = stem;
    e.at = at;
    e.voice = std::move(voice);
    e.facts.instrument = std::string(instrument);
    e.facts.note = note;
    e.facts.velocity = velocity;
    e.facts.start_beats = per_beat > 0.0 ? static_cast<double>(at) / per_beat : 0.0;
    e.facts.length_beats = per_beat > 0.0 ? static_cast<double>(sounding_frames) / per_beat : 0.0;
    m.score.events.push_back(std::move(e));
}

void record_sample(ScoreWriter& m, std::size_t stem, const SampleEntry& e, float note,
                   std::uint64_t at, float semitones, float max_seconds, float gain, float pan,
                   float send, float cutoff) {
    // Checked before add_event can drop the event, so a bad stem throws even for a hit past the
    // loop's end.
    check_stem(stem);
    const SampleVoice v{e.start, e.length, semitones, max_seconds, gain, pan, send, cutoff};
    add_event(m, stem, at, v, e.name, note, gain,
              sample_voice_frames(v, m.bank->rate, m.sample_rate));
}

}  // namespace

// Keeps a pointer to the bank, not a copy, so the bank must outlive this writer and any writer
// moved from it. Frame count, rate and beat length are stored here and in the score, and a later
// change to one does not reach the other.
ScoreWriter::ScoreWriter(const Bank& bank_ref, std::uint64_t frame_count, float rate, Rng stream,
                         float seconds_per_beat, float swing_amount)
    : bank(&bank_ref),
      frames(frame_count),
      sample_rate(rate),
      rng(stream),
      beat_seconds(seconds_per_beat),
      swing(swing_amount) {
    score.frames = frame_count;
    score.sample_rate = rate;
    score.beat_seconds = seconds_per_beat;
}

void play_named(ScoreWriter& m, std::size_t stem, std::string_view name, std::uint64_t variant,
                std::uint64_t at, float semitones, float max_seconds, float gain, float pan,
                float send, float cutoff) {
    const SampleEntry* e = variant_entry(*m.bank, name, variant);
    if (e == nullptr) return;
    // The recorded note is the pitch after shifting: an entry at 52 moved by 5 semitones is noted
    // as 57.
    record_sample(m, stem, *e, e->pitch + semitones, at, semitones, max_seconds, gain, pan, send,
                  cutoff);
}

void play_note(ScoreWriter& m, std::size_t stem, std::string_view name, std::uint64_t at,
               float note, float max_seconds, float gain, float pan, float send, float cutoff) {
    const SampleEntry* e = nearest_pitch_entry(*m.bank, name, note);
    if (e == nullptr) return;
    // The shift is the distance from the entry found: a target of 64.5 on an entry at 62 gives 2.5
    // semitones.
    record_sample(m, stem, *e, note, at, note - e->pitch, max_seconds, gain, pan, send, cutoff);
}

void play_ooh_chord(const OohContext& ctx, ScoreWriter& m, float gain, float offset, float send) {
    struct Layer {
        float detune;
        float pan_sign;
    };
    constexpr Layer kLayers[] = {{-0.07f, -0.7f}, {0.06f, 0.7f}};
    constexpr float kHitSteps[] = {0.0f, 8.0f};
    constexpr std::uint64_t kStrumFrames = 130;
    constexpr float kCutoff = 7000.0f;

    // Two beats is the distance between steps 0 and 8, so the first strike's limit ends where the
    // second begins.
    const float max_seconds = 2.0f * ctx.beat_seconds;
    for (std::size_t i = 0; i < ctx.notes.size(); ++i) {
        const float base = ctx.notes[i] + offset;
        // Later notes sit wider: the pans run 0.35, 0.525, 0.7 and 0.875 to each side for four
        // notes, and a fifth would reach 1.05.
        const float spread = 0.5f + 0.25f * static_cast<float>(i);
        for (const Layer& layer : kLayers) {
            const float target = base + layer.detune;
            const float pan = layer.pan_sign * spread;
            for (const float step : kHitSteps) {
                // The strum is counted in frames, not seconds: the fourth note starts 390 frames
                // late at any sample rate or tempo.
                const std::uint64_t at = step_frame(m, ctx.bar, step, false) + kStrumFrames * i;
                play_note(m, kVoice, "ooh", at, target, max_seconds, gain, pan, send, kCutoff);
            }
        }
    }
}

void synth_note(ScoreWriter& m, std::size_t stem, std::uint64_t at, float note, float seconds,
                float gain, float cutoff, float env_amount, float width, float send) {
    check_stem(stem);
    SynthNoteVoice v{note, seconds, gain, cutoff, env_amount, width, send, {}};
    // Drawn before add_event decides whether to keep the note, so a note past the loop's end still
    // advances the stream.
    for (float& phase : v.phases) phase = m.rng.uniform();
    add_event(m, stem, at, v, "synth", note, gain, to_count(seconds * m.sample_rate));
}

// Takes no random draws, so adding or removing an 808 note leaves the beat's other random values
// as they were.
void synth_808(ScoreWriter& m, std::uint64_t at, float note, float seconds, float gain,
               float drive) {
    const Synth808Voice v{note, seconds, gain, drive};
    add_event(m, kBass, at, v, "808", note, gain, to_count(seconds * m.sample_rate));
}

}  // namespace daxen
