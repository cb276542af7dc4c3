// Rendering a Score: every voice in order, then the reverb return and the stem chain.
#include "render/score_render.hpp"

#include <algorithm>
#include <array>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "numeric.hpp"
#include "render/chord.hpp"
#include "render/finish_stems.hpp"
#include "render/synth.hpp"

namespace daxen {

namespace {

// Output frames at which parallel voice windows are at least this long, in seconds: a
// window recomputes the start of every voice that reaches into it from before.
constexpr float kMinWindowSeconds = 1.0f;
// Windows per thread, so that busy and quiet stretches of the loop even out.
constexpr std::uint64_t kWindowsPerThread = 2;

// The frame after the last one an event writes.
std::uint64_t event_end(const Mixer& m, const ScoreEvent& e) {
    if (e.at >= m.frames) return e.at;
    const std::uint64_t n = std::visit(
        [&](const auto& v) -> std::uint64_t {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, SampleVoice>) {
                return sample_voice_frames(v, m.bank->rate, m.sample_rate);
            } else {
                return to_count(v.seconds * m.sample_rate);
            }
        },
        e.voice);
    return e.at + std::min(n, m.frames - e.at);
}

}  // namespace

void render_event(Mixer& m, const ScoreEvent& event, FrameWindow window) {
    m.stop();
    std::visit(
        [&](const auto& v) {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, SampleVoice>) {
                play_sample(m, event.stem, event.at, v, window);
            } else if constexpr (std::is_same_v<V, SynthNoteVoice>) {
                render_synth_note(m, event.stem, event.at, v, window);
            } else {
                render_synth_808(m, event.at, v, window);
            }
        },
        event.voice);
}

namespace {

// The frames of the stems and of the send that the voices of a run write, each as one span
// that covers them all.
class RunFootprint {
  public:
    void clear() { spans_ = {}; }
    void add(std::size_t buffer, std::uint64_t begin, std::uint64_t end) {
        Span& s = spans_[buffer];
        if (s.begin >= s.end) {
            s = Span{begin, end};
        } else {
            s.begin = std::min(s.begin, begin);
            s.end = std::max(s.end, end);
        }
    }
    bool meets(std::size_t buffer, std::uint64_t begin, std::uint64_t end) const {
        const Span& s = spans_[buffer];
        return s.begin < s.end && begin < s.end && s.begin < end;
    }

  private:
    struct Span {
        std::uint64_t begin = 0;
        std::uint64_t end = 0;
    };
    std::array<Span, kStemCount + 1> spans_{};  // the stems, then the send
};
constexpr std::size_t kSendBuffer = kStemCount;

// The buffers a synth voice adds into: its stem (the 808 always the bass) and, for a chorus
// note with a send, the send.
std::size_t synth_stem(const ScoreEvent& e) {
    return std::holds_alternative<Synth808Voice>(e.voice) ? std::size_t{kBass} : e.stem;
}
bool synth_sends(const ScoreEvent& e) {
    const auto* note = std::get_if<SynthNoteVoice>(&e.voice);
    return note != nullptr && note->send != 0.0f;
}

// Renders the events `take` picks, in order, writing only the window; runs of sample voices go
// through play_samples, which renders several side by side with the same result. A synth voice
// that writes no sample the pending run writes is rendered at once and the run goes on: every
// sample it writes still gets its voices in score order. Chorus notes that start at the same
// frame (a chord), with the sample voices that start there among them, go through
// render_chord, which renders them side by side with the same result. `end_of` gives the frame
// after the last one an event writes.
template <typename Take, typename EndOf>
void render_in_order(Mixer& m, std::span<const ScoreEvent> events, FrameWindow window, Take&& take,
                     EndOf&& end_of) {
    std::vector<SampleCall> run;
    std::vector<float> scratch;
    RunFootprint footprint;
    auto flush_run = [&] {
        play_samples(m, run, window, scratch);
        run.clear();
        footprint.clear();
    };
    auto add_to_run = [&](const SampleCall& call, std::uint64_t end) {
        run.push_back(call);
        footprint.add(std::min(call.stem, kSendBuffer), call.at, end);
        if (call.voice->send > 0.0f) footprint.add(kSendBuffer, call.at, end);
    };
    // Whether a synth voice writes a sample the pending run writes.
    auto meets_run = [&](const ScoreEvent& e, std::uint64_t end) {
        return footprint.meets(std::min(synth_stem(e), kSendBuffer), e.at, end) ||
               (synth_sends(e) && footprint.meets(kSendBuffer, e.at, end));
    };
    // A chord being collected: its parts with their events, its first and after its last note.
    std::vector<ChordPart> chord;
    std::vector<const ScoreEvent*> chord_events;
    std::size_t chord_notes = 0;
    std::size_t chord_first = 0;
    std::size_t chord_end = 0;
    std::uint64_t chord_at = 0;
    auto part_call = [&](std::size_t i) {
        return SampleCall{chord[i].stem, chord_at, chord[i].sample};
    };
    // Renders the chord; the sample voices after its last note join the run.
    auto end_chord = [&] {
        if (chord_notes == 0) return;
        if (chord_notes == 1) {
            // A lone note: the sample voices before it go back to the run, as they came; the
            // run's footprint still holds them.
            for (std::size_t i = 0; i < chord_first; ++i) run.push_back(part_call(i));
            const ScoreEvent& e = *chord_events[chord_first];
            if (meets_run(e, end_of(e))) flush_run();
            render_event(m, e, window);
        } else {
            // The chord's voices follow the run's wherever they share a sample.
            flush_run();
            render_chord(m, chord_at, std::span<const ChordPart>(chord.data(), chord_end), window);
        }
        for (std::size_t i = chord_end; i < chord.size(); ++i) {
            add_to_run(part_call(i), end_of(*chord_events[i]));
        }
        chord.clear();
        chord_events.clear();
        chord_notes = 0;
        chord_end = 0;
    };
    for (const ScoreEvent& e : events) {
        if (!take(e)) continue;
        if (const auto* v = std::get_if<SampleVoice>(&e.voice)) {
            if (chord_notes > 0 && e.at == chord_at) {
                chord.push_back(ChordPart{e.stem, nullptr, v});
                chord_events.push_back(&e);
                continue;
            }
            end_chord();
            add_to_run(SampleCall{e.stem, e.at, v}, end_of(e));
            continue;
        }
        if (const auto* v = std::get_if<SynthNoteVoice>(&e.voice)) {
            if (chord_notes > 0 && (e.at != chord_at || chord_notes == kChordNotes)) end_chord();
            if (chord_notes == 0) {
                // The sample voices at the run's end that start with the note join the chord.
                chord_at = e.at;
                std::size_t lead = run.size();
                while (lead > 0 && run[lead - 1].at == e.at) --lead;
                // (The run's footprint keeps them.)
                for (std::size_t i = lead; i < run.size(); ++i) {
                    chord.push_back(ChordPart{run[i].stem, nullptr, run[i].voice});
                    chord_events.push_back(nullptr);
                }
                run.resize(lead);
                chord_first = chord.size();
            }
            chord.push_back(ChordPart{e.stem, v, nullptr});
            chord_events.push_back(&e);
            ++chord_notes;
            chord_end = chord.size();
            continue;
        }
        end_chord();
        if (meets_run(e, end_of(e))) flush_run();
        render_event(m, e, window);
    }
    end_chord();
    play_samples(m, run, window, scratch);
}

}  // namespace

void render_events(Mixer& m, std::span<const ScoreEvent> events) {
    const float share = events.empty() ? 0.0f : kVoicesShare / float(events.size());
    render_in_order(
        m, events, FrameWindow{},
        [&](const ScoreEvent&) {
            report_progress(m.progress, share);
            return true;
        },
        [&](const ScoreEvent& e) { return event_end(m, e); });
}

namespace {

// The loop cut into windows for `parallel`, with the frame after the last one each event
// writes; no windows when the voices are best rendered whole.
struct Windows {
    std::vector<std::uint64_t> ends;
    std::vector<std::uint64_t> event_ends;
};

// Rough work per frame of each kind of voice, relative to an unfiltered sample voice: enough
// to cut the loop into windows of about equal work.
float work_per_frame(const ScoreEvent& e) {
    if (std::holds_alternative<SampleVoice>(e.voice)) return 1.0f;
    if (std::holds_alternative<SynthNoteVoice>(e.voice)) return 3.0f;
    return 4.5f;  // the 808
}

// Window ends that share the voices' estimated work out evenly, each window at least
// `min_window` frames long; the last ends at the loop's end.
std::vector<std::uint64_t> balanced_ends(const Mixer& m, std::span<const ScoreEvent> events,
                                         std::span<const std::uint64_t> event_ends,
                                         std::uint64_t windows, std::uint64_t min_window) {
    // The work of every stretch of kBin frames, from the changes in work per frame where
    // voices start and end.
    constexpr std::uint64_t kBin = 1024;
    const std::uint64_t bins = (m.frames + kBin - 1) / kBin;
    std::vector<double> change(bins + 1, 0.0);
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (events[i].at >= event_ends[i]) continue;
        const double w = work_per_frame(events[i]);
        change[events[i].at / kBin] += w;
        change[(event_ends[i] + kBin - 1) / kBin] -= w;
    }
    std::vector<double> before(bins + 1, 0.0);  // work of bins [0, b)
    double density = 0.0;
    for (std::uint64_t b = 0; b < bins; ++b) {
        density += change[b];
        before[b + 1] = before[b] + density;
    }
    std::vector<std::uint64_t> ends;
    std::uint64_t last = 0;
    std::uint64_t b = 0;
    for (std::uint64_t w = 1; w < windows; ++w) {
        const double target = before[bins] * static_cast<double>(w) / static_cast<double>(windows);
        while (b < bins && before[b] < target) ++b;
        const std::uint64_t end = std::min(b * kBin, m.frames);
        if (end < last + min_window || end + min_window > m.frames) continue;
        ends.push_back(end);
        last = end;
    }
    ends.push_back(m.frames);
    return ends;
}

Windows cut_windows(const Mixer& m, std::span<const ScoreEvent> events, const Parallel& parallel) {
    const auto min_window = std::max<std::uint64_t>(to_count(kMinWindowSeconds * m.sample_rate), 1);
    const std::uint64_t windows =
        std::clamp<std::uint64_t>(m.frames / min_window, 1, kWindowsPerThread * parallel.threads);
    Windows out;
    if (parallel.threads <= 1 || windows <= 1) return out;
    out.event_ends.resize(events.size());
    for (std::size_t i = 0; i < events.size(); ++i) out.event_ends[i] = event_end(m, events[i]);
    out.ends = balanced_ends(m, events, out.event_ends, windows, min_window);
    if (out.ends.size() <= 1) return Windows{};
    return out;
}

// Each window holds its own frames of every stem and of the send buffer, and adds the voices
// that reach into it in score order, so every sample sums its voices in that order.
void render_window(Mixer& m, std::span<const ScoreEvent> events, const Windows& windows,
                   std::size_t w) {
    const FrameWindow window{w == 0 ? 0 : windows.ends[w - 1], windows.ends[w]};
    // The ends were worked out once, when the windows were cut.
    const auto end_of = [&](const ScoreEvent& e) {
        return windows.event_ends[static_cast<std::size_t>(&e - events.data())];
    };
    render_in_order(
        m, events, window,
        [&](const ScoreEvent& e) { return e.at < window.end && end_of(e) > window.begin; }, end_of);
    report_progress(m.progress, kVoicesShare / float(windows.ends.size()));
}

}  // namespace

void render_voices(Mixer& m, std::span<const ScoreEvent> events, const Parallel& parallel) {
    const Windows windows = cut_windows(m, events, parallel);
    if (windows.ends.empty()) {
        render_events(m, events);
        return;
    }
    parallel.for_each(windows.ends.size(),
                      [&](std::size_t w) { render_window(m, events, windows, w); });
}

Stems render_score(const Bank& bank, const Score& score, const Parallel& parallel,
                   const StopCheck& stop, BuildProgress* progress, BufferStore* store) {
    Mixer m(bank, score.frames, score.sample_rate, parallel, stop, store);
    m.progress = progress;
    m.stop();
    const Windows windows = cut_windows(m, score.events, parallel);
    if (windows.ends.empty() || !finishes_in_parallel(m, parallel)) {
        render_voices(m, score.events, parallel);
        m.stop();
        finish_stems(m, score.style_id, score.stereo_width, score.kick_frames, parallel);
        return std::move(m.stems);
    }
    // The voices and the stem chain in one job: the chain follows the finished windows.
    const VoiceWindows voices{windows.ends,
                              [&](std::size_t w) { render_window(m, score.events, windows, w); }};
    finish_stems(m, score.style_id, score.stereo_width, score.kick_frames, parallel, voices);
    return std::move(m.stems);
}

}  // namespace daxen
