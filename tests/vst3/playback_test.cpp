// The same key through both formats: a block sequence with the transport playing and a host
// jump gives sample for sample the CLAP plug-in's output, on the mix and on every stem.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "clap/abi/render.hpp"
#include "clap_host.hpp"
#include "vst3_host.hpp"

namespace daxen::vst3test {
namespace {

namespace clap = daxen::testing;

constexpr double kRate = 44100.0;
constexpr uint32_t kBlock = 512;

bool sounds(const Outputs& outputs) {
    for (uint32_t i = 0; i < kBlock; ++i) {
        if (outputs.at(0, 0, i) != 0.0f) return true;
    }
    return false;
}

TEST(Playback, EqualsTheClapPluginOnTheMixAndEveryStem) {
    Vst3Module module;
    clap::LoadedBundle bundle;
    Vst3Instance vst3(module);
    clap::Instance clap_plugin(bundle);

    // Beat 42 of Cold 808, set through each format's own parameter path.
    v3::IEditController* c = vst3.controller();
    ASSERT_EQ(c->vtbl->controller.set_param_normalized(c, kSoundId, 3.0 / 6.0), v3::kResultOk);
    ASSERT_EQ(c->vtbl->controller.set_param_normalized(c, kBeatId, 41.0 / 9998.0), v3::kResultOk);
    ASSERT_TRUE(clap_plugin.load_document(
        R"({"params":{"beat":{"i32":42},"sound":{"string":"cold"}},"fields":{}})"));
    vst3.start(kRate, kBlock);
    ASSERT_TRUE(clap_plugin.activate(kRate, kBlock));

    Outputs vst3_out(kBlock);
    clap::Outputs clap_out(kBlock);
    int64_t position = 0;
    const auto step = [&] {
        v3::ProcessContext context = playing_context(position, kRate, 96.0);
        ASSERT_EQ(vst3.process(vst3_out, kBlock, nullptr, nullptr, &context), v3::kResultOk);
        const clap::abi::EventTransport transport = clap::playing_transport(position, kRate, 96.0);
        ASSERT_EQ(clap_plugin.process(clap_out, kBlock, nullptr, &transport),
                  clap::abi::kProcessContinue);
        position += kBlock;
    };

    // Until both have taken over the beat and finished fading it in.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    int sounding = 0;
    while (sounding < 2) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no beat";
        step();
        const bool both = sounds(vst3_out) && clap_out.at(0, 0, kBlock - 1) != 0.0f;
        sounding = both ? sounding + 1 : 0;
        if (!both) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    for (int block = 0; block < 24; ++block) {
        if (block == 12) position = 1'234'567;  // the host jumps
        step();
        for (uint32_t bus = 0; bus < 5; ++bus) {
            for (uint32_t channel = 0; channel < 2; ++channel) {
                for (uint32_t i = 0; i < kBlock; ++i) {
                    ASSERT_EQ(vst3_out.at(bus, channel, i), clap_out.at(bus, channel, i))
                        << "block " << block << " bus " << bus << " channel " << channel
                        << " frame " << i;
                }
            }
        }
    }
    EXPECT_TRUE(sounds(vst3_out));
}

void expect_equal(const Outputs& vst3_out, const clap::Outputs& clap_out, int block) {
    for (uint32_t bus = 0; bus < 5; ++bus) {
        for (uint32_t channel = 0; channel < 2; ++channel) {
            for (uint32_t i = 0; i < kBlock; ++i) {
                ASSERT_EQ(vst3_out.at(bus, channel, i), clap_out.at(bus, channel, i))
                    << "block " << block << " bus " << bus << " channel " << channel << " frame "
                    << i;
            }
        }
    }
}

// Offline, as hosts bounce: both formats wait for the beat, so they agree from the very first
// block; then, with the transport stopped, a note at a sample offset starts the loop at that
// very sample in both.
TEST(Playback, OfflineFromTheFirstBlockAndNotesAtTheirSample) {
    Vst3Module module;
    clap::LoadedBundle bundle;
    Vst3Instance vst3(module);
    clap::Instance clap_plugin(bundle);
    const auto* render = clap_plugin.extension<clap::abi::PluginRender>("clap.render");
    ASSERT_NE(render, nullptr);
    ASSERT_TRUE(render->set(clap_plugin.plugin(), clap::abi::kRenderOffline));
    vst3.start(kRate, kBlock, v3::kOffline);
    ASSERT_TRUE(clap_plugin.activate(kRate, kBlock));

    Outputs vst3_out(kBlock);
    clap::Outputs clap_out(kBlock);
    for (int block = 0; block < 8; ++block) {
        const int64_t position = block * static_cast<int64_t>(kBlock);
        v3::ProcessContext context = playing_context(position, kRate, 120.0);
        ASSERT_EQ(vst3.process(vst3_out, kBlock, nullptr, nullptr, &context), v3::kResultOk);
        const clap::abi::EventTransport transport = clap::playing_transport(position, kRate, 120.0);
        ASSERT_EQ(clap_plugin.process(clap_out, kBlock, nullptr, &transport),
                  clap::abi::kProcessContinue);
        if (block == 0) {
            ASSERT_NE(vst3_out.at(0, 0, kBlock - 1), 0.0f) << "offline block silent";
        }
        expect_equal(vst3_out, clap_out, block);
    }

    // Transport stopped: silence until the note, the loop from frame 0 at its sample.
    EventList vst3_notes;
    clap::EventList clap_notes;
    for (int block = 0; block < 30; ++block) {
        vst3_notes.clear();
        clap_notes.clear();
        if (block == 20) {
            vst3_notes.note_on(300, 60);
            clap_notes.note(clap::abi::kEventNoteOn, 300, 60);
        }
        ASSERT_EQ(vst3.process(vst3_out, kBlock, &vst3_notes), v3::kResultOk);
        ASSERT_EQ(clap_plugin.process(clap_out, kBlock, &clap_notes), clap::abi::kProcessContinue);
        expect_equal(vst3_out, clap_out, 100 + block);
        if (block == 20) {
            EXPECT_EQ(vst3_out.at(0, 0, 299), 0.0f);
            bool sound_after_note = false;
            for (uint32_t i = 300; i < kBlock; ++i)
                sound_after_note |= vst3_out.at(0, 0, i) != 0.0f;
            EXPECT_TRUE(sound_after_note);
        }
    }
}

}  // namespace
}  // namespace daxen::vst3test
