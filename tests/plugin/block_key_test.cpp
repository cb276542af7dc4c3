// Host position, build key and loop position of one block.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "block_key.hpp"

namespace daxen {
namespace {

// Checks the pure functions that turn a block's transport and parameters into a sample position, a
// place in the loop and a build request. The position comes from samples if given, else from
// seconds, else from beats with a tempo, and is otherwise absent. Tables of cases pin down
// rounding, sign and overflow, while the request is checked for its sources and its equality.
TEST(HostPosition, FromSamplesSecondsOrBeats) {
    // The initialisers give playing, tempo, samples, seconds, beats and sample rate in that order.
    // Two beats at 120 per minute last one second, hence 48000; 0.5 s at rate 3 is 1.5 samples and
    // rounds away from zero to 2.
    const struct {
        const char* what;
        Transport transport;
        std::optional<std::int64_t> expected;
    } cases[] = {
        {"samples win over seconds", {true, 120.0, -1, 3.0, 4.0, 48000.0f}, -1},
        {"seconds", {true, std::nullopt, std::nullopt, 1.5, std::nullopt, 48000.0f}, 72000},
        {"seconds win over beats", {true, 120.0, std::nullopt, 1.0, 8.0, 48000.0f}, 48000},
        {"beats and tempo", {true, 120.0, std::nullopt, std::nullopt, 2.0, 48000.0f}, 48000},
        {"beats without tempo",
         {true, std::nullopt, std::nullopt, std::nullopt, 2.0, 48000.0f},
         std::nullopt},
        {"nothing",
         {true, 120.0, std::nullopt, std::nullopt, std::nullopt, 48000.0f},
         std::nullopt},
        {"negative seconds",
         {false, std::nullopt, std::nullopt, -0.5, std::nullopt, 48000.0f},
         -24000},
        {"half rounds up", {false, std::nullopt, std::nullopt, 0.5, std::nullopt, 3.0f}, 2},
        {"negative half rounds down",
         {false, std::nullopt, std::nullopt, -0.5, std::nullopt, 3.0f},
         -2},
        {"NaN gives 0", {false, std::nullopt, std::nullopt, NAN, std::nullopt, 48000.0f}, 0},
        {"saturates",
         {false, std::nullopt, std::nullopt, 1e300, std::nullopt, 48000.0f},
         std::numeric_limits<std::int64_t>::max()},
    };
    for (const auto& c : cases) EXPECT_EQ(host_position(c.transport), c.expected) << c.what;
}

TEST(LoopPosition, NonNegativeRemainder) {
    // Lies above the largest int64, so the frame count must stay unsigned: -1 has to wrap to huge
    // - 1. For small lengths, -2345 % 1000 is -345 in C++ and needs 1000 added to give 655.
    const std::uint64_t huge = (std::uint64_t{1} << 63) + 5;
    const struct {
        std::int64_t position;
        std::uint64_t frames;
        std::uint64_t expected;
    } cases[] = {{-1, 1000, 999},    {0, 1000, 0}, {1000, 1000, 0},      {2345, 1000, 345},
                 {-2345, 1000, 655}, {7, 1, 0},    {-1, huge, huge - 1}, {5, huge, 5}};
    for (const auto& c : cases) {
        EXPECT_EQ(loop_position(c.position, c.frames), c.expected)
            << c.position << " mod " << c.frames;
    }
}

TEST(BuildKey, ReadsParametersTempoAndPluginRate) {
    BeatParams params;
    params.sound.set_plain(3.0f);
    params.beat.set_plain(42.0f);
    Transport transport;
    transport.tempo = 123.456789;
    transport.sample_rate = 96000.0f;  // the transport's rate does not enter the key
    // The key holds the tempo as a float, so the expected value is narrowed from double in the
    // same way to compare equal.
    EXPECT_EQ(build_key(params, transport, 44100.0f),
              (BeatRequest{3, 42, static_cast<float>(123.456789), 44100.0f}));
    transport.tempo.reset();
    EXPECT_EQ(build_key(params, transport, 44100.0f).tempo, 0.0f);

    EXPECT_FALSE((BeatRequest{0, 1, 0.0f, 44100.0f} == BeatRequest{0, 1, 0.0f, 48000.0f}));
    // NaN differs from itself, so a key with a NaN tempo matches no key, not even its own copy.
    EXPECT_FALSE((BeatRequest{0, 1, NAN, 44100.0f} == BeatRequest{0, 1, NAN, 44100.0f}));
    EXPECT_FALSE(BeatRequest{} == build_key(BeatParams{}, Transport{}, 0.0f));
}

}  // namespace
}  // namespace daxen
