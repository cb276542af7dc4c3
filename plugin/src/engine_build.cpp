// The real beat build: the engine's make against the shared bank, then the peak normalisation.
#include "engine_build.hpp"

#include <new>
#include <optional>
#include <utility>

#include "make/make.hpp"
#include "pool/thread_pool.hpp"
#include "render/buffer_store.hpp"
#include "render/effects.hpp"
#include "shared_bank.hpp"

namespace daxen {

namespace {

// The buffers of beats the worker let go of, for its next builds to reuse; given back when
// the worker idles or stops. Never destroyed, since a host may exit with the worker still
// running and the store must outlast it; made in the library's own static storage, so that
// unloading the library leaves nothing behind once the worker has stopped and emptied it.
BufferStore& build_buffers() {
    alignas(BufferStore) static unsigned char storage[sizeof(BufferStore)];
    static BufferStore* const store = new (storage) BufferStore;
    return *store;
}

void recycle_stems(BeatStems&& stems) noexcept {
    try {
        build_buffers().give(std::move(stems));
    } catch (...) {
        // not kept: the stems are freed instead
    }
}

void release_build_buffers() noexcept {
    build_buffers().clear();
}

void stop_builds() {
    stop_render_pool();
    release_build_buffers();
}

}  // namespace

BeatContent engine_build(const BeatRequest& request) {
    BeatTitle unused;
    return engine_build_titled(request, unused);
}

BeatContent engine_build_titled(const BeatRequest& request, BeatTitle& title,
                                BuildProgress* progress) {
    // The build's threads stop whenever the worker does: with the last instance and at the
    // library's shut-down.
    // The buffers of dropped beats serve the next builds, and go when the worker idles.
    static const bool stop_with_worker =
        (set_worker_stop_hook(&stop_builds), set_worker_recycle_hook(&recycle_stems),
         set_worker_idle_hook(&release_build_buffers), true);
    (void)stop_with_worker;
    const Bank& bank = shared_bank();
    // A tempo counts only when above 0: 0, negative and NaN let the style choose.
    const std::optional<float> tempo =
        request.tempo > 0.0f ? std::optional<float>(request.tempo) : std::nullopt;
    // The hardware's threads less one (the host's audio thread needs a core), at most 8.
    MakeSettings settings;
    settings.threads = default_build_threads();
    settings.stop = StopCheck(build_stop_question());
    settings.progress = progress;
    settings.buffers = &build_buffers();
    MakeOutput made =
        make(bank, request.sound_index, request.beat_number, tempo, request.sample_rate, settings);
    normalize_peak(made.stems, settings.stop);
    title.key = made.key_text;
    title.chords = made.chord_text;
    title.tempo = made.tempo;
    title.frames = made.frames;
    title.bars.clear();
    for (const BarSummary& bar : made.arrangement) title.bars.push_back({bar.section, bar.stems});
    return BeatContent{std::move(made.stems), made.frames};
}

BuildFunction titled_engine_build(std::shared_ptr<BeatTitles> titles) {
    return [titles = std::move(titles)](const BeatRequest& request) {
        // Back to 0 however the build ends: a window shows the progress of a running build only.
        struct Done {
            BuildProgress& progress;
            ~Done() { progress.reset(); }
        } done{titles->progress()};
        done.progress.reset();
        BeatTitle title;
        BeatContent content = engine_build_titled(request, title, &titles->progress());
        titles->publish(request, std::move(title));
        return content;
    };
}

}  // namespace daxen
