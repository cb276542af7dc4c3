// A host may save the state while the audio thread runs the plug-in; run under the thread
// sanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "lv2_host.hpp"

namespace daxen::lv2test {
namespace {

// Runs blocks on one thread while the main thread saves the state over and over, so that each save
// races with port writes, transport changes, notes and processing. A saved document must have an
// empty "fields" object and a drums gain that is one whole number out of those possible. The audio
// thread ends the loop by setting an atomic flag after its last block.
TEST(Lv2Threads, SavesWhileRunningSeeWholeValues) {
    World world;
    Instance instance(world, 48000.0, {}, 256);
    ASSERT_TRUE(instance.created());
    instance.activate();
    std::atomic<bool> done{false};

    std::thread audio([&] {
        for (int block = 0; block < 4000; ++block) {
            instance.control(1) = static_cast<float>(1 + block % 50);
            instance.control(2) = block % 2 == 0 ? 0.5f : 1.5f;
            instance.begin_events();
            if (block % 10 == 0) instance.position(block * 256, 1.0f, 100.0f);
            if (block % 7 == 0) instance.midi(block % 256, 0x90, 60, 100);
            instance.run(256);
        }
        done = true;
    });
    int saves = 0;
    while (!done) {
        const std::string document = instance.document();
        ASSERT_NE(document.find(R"("fields":{})"), std::string::npos) << document;
        const bool whole_gain = document.find(R"("drums":{"f32":0.5})") != std::string::npos ||
                                document.find(R"("drums":{"f32":1.5})") != std::string::npos ||
                                document.find(R"("drums":{"f32":1.0})") != std::string::npos;
        EXPECT_TRUE(whole_gain) << document;
        ++saves;
    }
    audio.join();
    // Without at least one save before the audio thread finished, the checks above would have
    // passed without testing anything.
    EXPECT_GT(saves, 0);
}

}  // namespace
}  // namespace daxen::lv2test
