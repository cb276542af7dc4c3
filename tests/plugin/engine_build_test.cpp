// The real build through the worker: peak-normalised stems, the posted key, the title left for
// a window, unbuildable rates.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <vector>

#include "beat_plugin.hpp"
#include "compose/styles.hpp"
#include "engine_build.hpp"
#include "sound_style.hpp"

namespace daxen {
namespace {

float peak_of_sum(const Beat& beat) {
    float peak = 0.0f;
    for (std::size_t i = 0; i < beat.stems[0].size(); ++i) {
        const float s =
            ((beat.stems[0][i] + beat.stems[1][i]) + beat.stems[2][i]) + beat.stems[3][i];
        peak = std::max(peak, std::fabs(s));
    }
    return peak;
}

// The Sound choices and the engine's style rows are two tables that must name the same styles
// in the same order: the index the render loop posts selects the engine's row.
TEST(EngineBuild, SoundChoicesNameTheEngineStylesInOrder) {
    ASSERT_EQ(kSoundStyles.size(), styles.size());
    for (std::size_t i = 0; i < styles.size(); ++i) {
        EXPECT_EQ(kSoundStyles[i].id, styles[i].id) << i;
        EXPECT_EQ(kSoundStyles[i].name, styles[i].display_name) << i;
    }
}

TEST(EngineBuild, BuildsAPlayableBeatPeakingAt07WithThePostedKey) {
    BeatSlot slot;
    const BeatRequest request{2, 7, 0.0f, 8000.0f};  // no host tempo
    build_beat(engine_build, slot, request);
    ASSERT_NE(slot.beat, nullptr);
    EXPECT_EQ(slot.beat->request, request);  // tempo stays 0 although make chose one
    EXPECT_TRUE(is_playable(*slot.beat));
    EXPECT_NEAR(peak_of_sum(*slot.beat), 0.7f, 1e-5f);
}

// A window finds the title of the beat it was built for, and no other.
TEST(EngineBuild, TheTitledBuildLeavesEachTitleUnderItsKey) {
    const auto titles = std::make_shared<BeatTitles>();
    BeatSlot slot;
    const BeatRequest request{1, 3, 0.0f, 8000.0f};
    build_beat(titled_engine_build(titles), slot, request);
    ASSERT_NE(slot.beat, nullptr);
    const std::optional<BeatTitle> title = titles->find(request);
    ASSERT_TRUE(title.has_value());
    EXPECT_EQ(title->frames, slot.beat->frames);
    EXPECT_EQ(title->bars.size(), 24u);
    EXPECT_FALSE(title->key.empty());
    EXPECT_FALSE(titles->find(BeatRequest{1, 4, 0.0f, 8000.0f}).has_value());
    EXPECT_EQ(titles->progress().fraction(), 0.0f);  // no build under way any more
}

TEST(EngineBuild, ARateOfZeroIsNeverHandedOver) {
    BeatSlot slot;
    build_beat(engine_build, slot, BeatRequest{0, 1, 120.0f, 0.0f});
    EXPECT_EQ(slot.beat, nullptr);
}

TEST(EngineBuild, PlugInTakesOverTheRealBeat) {
    BeatPlugin plugin(engine_build);
    plugin.activate(8000.0);
    plugin.reset();
    Transport transport;
    transport.sample_rate = 8000.0f;
    const ProcessContext context{transport, {}, plugin.poster()};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (plugin.playing() == nullptr && std::chrono::steady_clock::now() < deadline) {
        plugin.process(AudioBus{}, {}, 0, context);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_NE(plugin.playing(), nullptr);
    EXPECT_EQ(plugin.playing()->request, (BeatRequest{0, 1, 0.0f, 8000.0f}));
}

}  // namespace
}  // namespace daxen
