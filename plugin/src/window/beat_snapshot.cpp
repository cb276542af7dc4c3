// What an open window shows of a plug-in instance, read on the main thread from its
// parameters, the audio thread's view feed and the titles of the built beats.
#include "window/beat_snapshot.hpp"

#include <algorithm>

#include "host/param_mapping.hpp"

namespace daxen::window {

// Gathers into one plain value everything the window draws: faders from the parameters, the
// playing beat from the view feed and its title, then meters and build progress. The beat's
// details need a matching title, while the playhead needs only a nonzero frame count.
gui::Snapshot BeatSnapshot::take(BeatParams& p, ViewFeed& feed, const BeatTitles& titles) {
    gui::Snapshot s;
    s.sound = p.sound.plain_int();
    s.beat_number = p.beat.plain_int();
    for (std::size_t k = 0; k < gui::kStemCount; ++k) {
        const Param& gain = p.stem_gain(k);
        s.faders[k] = float(host::host_value(gain));
        s.fader_texts[k] = gain.text(gain.plain());
    }
    // Loaded once, so the zero test and both divisions below use the same value; at 0 the beat and
    // the playhead keep their defaults.
    const std::uint64_t frames = feed.frames.load(std::memory_order_relaxed);
    if (frames > 0) {
        const BeatRequest key = feed.playing();
        if (const auto title = titles.find(key)) {
            s.beat.known = true;
            s.beat.sound = int(key.sound_index);
            s.beat.beat = key.beat_number;
            s.beat.tempo = title->tempo;
            s.beat.key = title->key;
            s.beat.chords = title->chords;
            // 441000 frames at 44100 give 10 seconds; a rate of 0 gives 0 instead of a division by
            // zero.
            s.beat.seconds = key.sample_rate > 0 ? double(frames) / key.sample_rate : 0;
            for (std::size_t b = 0; b < title->bars.size() && b < gui::kBarCount; ++b) {
                s.beat.bars[b].section = title->bars[b].section;
                s.beat.bars[b].stems = title->bars[b].stems;
            }
        }
        if (feed.sounding.load(std::memory_order_relaxed)) {
            const double at = double(feed.position.load(std::memory_order_relaxed));
            // Measured in bars: a position halfway through the frames gives kBarCount / 2.
            s.playhead = at / double(frames) * gui::kBarCount;
        }
    }
    for (std::size_t k = 0; k < gui::kStemCount; ++k) s.meters[k] = feed.take_peak(k);
    s.building = feed.building.load(std::memory_order_relaxed);
    if (s.building) s.progress = titles.progress().fraction();
    return s;
}

}  // namespace daxen::window
