// The same key through both formats: a block sequence with the transport playing and a host
// jump gives sample for sample the CLAP plug-in's output, on the mix and on every stem.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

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

}  // namespace
}  // namespace daxen::vst3test
