// Playback through the bundle: the beat the background worker delivers, played in step with
// the host timeline or gated by notes, sample for sample equal to the offline build.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <thread>
#include <tuple>

#include "clap_host.hpp"
#include "make/make.hpp"
#include "render/effects.hpp"
#include "shared_bank.hpp"

namespace daxen::testing {
namespace {

constexpr double kRate = 44100.0;
constexpr uint32_t kBlock = 512;
// Samples after a take-over or note-on by which the 5 ms fade has reached full level.
constexpr uint32_t kFadeSamples = 224;

// The offline build of a key: make, then the worker's peak normalisation. Kept per key, as
// every test of this file plays one of two keys.
const Stems& offline_beat(std::uint64_t sound, std::int32_t beat, float tempo) {
    static std::map<std::tuple<std::uint64_t, std::int32_t, float>, Stems> built;
    const auto key = std::make_tuple(sound, beat, tempo);
    auto found = built.find(key);
    if (found == built.end()) {
        const std::optional<float> host_tempo =
            tempo > 0.0f ? std::optional<float>(tempo) : std::nullopt;
        MakeOutput made = make(shared_bank(), sound, beat, host_tempo, static_cast<float>(kRate));
        normalize_peak(made.stems);
        found = built.emplace(key, std::move(made.stems)).first;
    }
    return found->second;
}

std::uint64_t frames_of(const Stems& stems) {
    return stems[0].size() / 2;
}

// The mix at one loop frame, summed in stem order as the render loop does at full level.
float mix_at(const Stems& stems, std::uint64_t frame, uint32_t channel) {
    float sum = 0.0f;
    for (const auto& stem : stems) sum += stem[2 * frame + channel];
    return sum;
}

bool silent(const Outputs& outputs, uint32_t frames) {
    for (uint32_t i = 0; i < frames; ++i) {
        if (outputs.at(0, 0, i) != 0.0f || outputs.at(0, 1, i) != 0.0f) return false;
    }
    return true;
}

// Checks that output frames [from, to) play loop frames first_frame, first_frame + 1, ...
// at full level on the mix and on every stem output.
void expect_loop_frames(const Outputs& outputs, const Stems& stems, std::uint64_t first_frame,
                        uint32_t from, uint32_t to) {
    const std::uint64_t frames = frames_of(stems);
    for (uint32_t i = from; i < to; ++i) {
        const std::uint64_t frame = (first_frame + (i - from)) % frames;
        for (uint32_t c = 0; c < 2; ++c) {
            ASSERT_EQ(outputs.at(0, c, i), mix_at(stems, frame, c)) << "sample " << i;
            for (uint32_t k = 0; k < 4; ++k) {
                ASSERT_EQ(outputs.at(k + 1, c, i), stems[k][2 * frame + c]) << "stem " << k;
            }
        }
    }
}

// Processes blocks (each prepared by `before`, which may fill events or move the transport)
// until the mix sounds; false after two minutes, the longest a first build may take.
bool process_until_sound(Instance& instance, Outputs& outputs,
                         const std::function<const abi::EventTransport*(EventList&)>& before) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (std::chrono::steady_clock::now() < deadline) {
        EventList events;
        const abi::EventTransport* transport = before(events);
        instance.process(outputs, kBlock, &events, transport);
        if (!silent(outputs, kBlock)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

TEST(ClapPlayback, FollowsTheHostTimelineWithTheOfflineBeat) {
    LoadedBundle bundle;
    Instance instance(bundle);
    ASSERT_TRUE(instance.activate(kRate, kBlock));
    Outputs outputs(kBlock);

    std::int64_t host_position = 1000003;
    abi::EventTransport transport{};
    const auto advance = [&](EventList&) {
        transport = playing_transport(host_position, kRate, 120.0);
        host_position += kBlock;
        return &transport;
    };
    ASSERT_TRUE(process_until_sound(instance, outputs, advance));
    const Stems& stems = offline_beat(0, 1, 120.0f);
    const std::uint64_t frames = frames_of(stems);

    // A few blocks in a row, then the host jumps to just before a loop boundary.
    for (int block = 0; block < 4; ++block) {
        const std::int64_t at = host_position;
        EventList none;
        advance(none);
        instance.process(outputs, kBlock, nullptr, &transport);
        expect_loop_frames(outputs, stems, static_cast<std::uint64_t>(at) % frames, 0, kBlock);
    }
    host_position = static_cast<std::int64_t>(3 * frames) - 100;
    EventList none;
    advance(none);
    instance.process(outputs, kBlock, nullptr, &transport);
    expect_loop_frames(outputs, stems, frames - 100, 0, kBlock);
}

// Without a running transport, held notes open the gate; the first note restarts the loop.
TEST(ClapPlayback, NotesFromClapEventsAndRawMidiGateTheLoop) {
    LoadedBundle bundle;
    Instance instance(bundle);
    ASSERT_TRUE(instance.activate(kRate, kBlock));
    Outputs outputs(kBlock);

    // The first block holds a note and the sixteen all-notes-off messages some hosts send.
    bool first = true;
    ASSERT_TRUE(process_until_sound(instance, outputs, [&](EventList& events) {
        if (first) {
            for (uint8_t channel = 0; channel < 16; ++channel) {
                events.midi(0, static_cast<uint8_t>(0xB0 | channel), 123, 0);
            }
            events.note(abi::kEventNoteOn, 0, 36);
            first = false;
        }
        return static_cast<const abi::EventTransport*>(nullptr);
    }));
    const Stems& stems = offline_beat(0, 1, 0.0f);

    const auto block = [&](auto fill) {
        EventList events;
        fill(events);
        return instance.process(outputs, kBlock, &events);
    };
    const auto quiet_after_release = [&]() {
        block([](EventList&) {});
        return silent(outputs, kBlock);
    };
    // Each way of starting a note restarts the loop at frame 0 at the note's sample; each way
    // of ending it fades out to silence.
    const struct {
        const char* what;
        uint32_t at;
        std::function<void(EventList&)> on;
        std::function<void(EventList&)> off;
    } ways[] = {
        {"CLAP notes", 10, [](EventList& e) { e.note(abi::kEventNoteOn, 10, 60, 0.8); },
         [](EventList& e) { e.note(abi::kEventNoteOff, 5, 60, 0.0); }},
        {"MIDI note-on, velocity 0 off", 0, [](EventList& e) { e.midi(0, 0x91, 60, 100); },
         [](EventList& e) { e.midi(0, 0x91, 60, 0); }},
        {"MIDI note-on, note-off", 37, [](EventList& e) { e.midi(37, 0x9F, 40, 1); },
         [](EventList& e) { e.midi(0, 0x8F, 40, 64); }},
    };
    block([](EventList& e) { e.note(abi::kEventNoteOff, 0, 36, 0.0); });
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        ASSERT_TRUE(quiet_after_release());
        block(way.on);
        for (uint32_t i = 0; i < way.at; ++i) ASSERT_EQ(outputs.at(0, 0, i), 0.0f) << i;
        expect_loop_frames(outputs, stems, kFadeSamples, way.at + kFadeSamples, kBlock);
        block(way.off);
        EXPECT_TRUE(quiet_after_release());
    }

    // Control changes, pitch bend, pressure and program changes are no notes.
    block([](EventList& e) {
        e.midi(0, 0xB0, 64, 127);
        e.midi(0, 0xE0, 0, 100);
        e.midi(0, 0xD0, 90, 0);
        e.midi(0, 0xC0, 5, 0);
        e.midi(0, 0xA0, 60, 90);
    });
    EXPECT_TRUE(silent(outputs, kBlock));

    // Two notes held, one released: still playing. A stray extra note-off does not make the
    // count go below zero, so the next note-on sounds at once.
    block([](EventList& e) {
        e.note(abi::kEventNoteOn, 0, 60);
        e.midi(0, 0x90, 64, 90);
        e.note(abi::kEventNoteOff, 0, 60);
    });
    block([](EventList&) {});
    EXPECT_FALSE(silent(outputs, kBlock));
    block([](EventList& e) {
        e.midi(0, 0x80, 64, 0);
        e.midi(0, 0x80, 64, 0);
    });
    EXPECT_TRUE(quiet_after_release());
    block([](EventList& e) { e.note(abi::kEventNoteOn, 0, 60); });
    expect_loop_frames(outputs, stems, kFadeSamples, kFadeSamples, kBlock);

    // More note events in one block than the plug-in gathers at once are all counted.
    block([](EventList& e) {
        for (int i = 0; i < 1500; ++i) e.note(abi::kEventNoteOn, 0, static_cast<int16_t>(i % 128));
        for (int i = 0; i < 1500; ++i) e.midi(0, 0x80, static_cast<uint8_t>(i % 128), 0);
    });
    block([](EventList&) {});
    EXPECT_FALSE(silent(outputs, kBlock));  // the note from before is still held
    block([](EventList& e) { e.note(abi::kEventNoteOff, 0, 60); });
    EXPECT_TRUE(quiet_after_release());
}

// A state loaded while playing ends the held notes and rewinds: the next note starts the
// loop from frame 0 again, and the old beat plays on while its key is rebuilt.
TEST(ClapPlayback, StateLoadIntoAnActiveInstanceRestartsCleanly) {
    LoadedBundle bundle;
    Instance instance(bundle);
    ASSERT_TRUE(instance.activate(kRate, kBlock));
    Outputs outputs(kBlock);
    bool first = true;
    ASSERT_TRUE(process_until_sound(instance, outputs, [&](EventList& events) {
        if (first) events.note(abi::kEventNoteOn, 0, 60);
        first = false;
        return static_cast<const abi::EventTransport*>(nullptr);
    }));
    const Stems& stems = offline_beat(0, 1, 0.0f);
    for (int i = 0; i < 20; ++i) instance.process(outputs, kBlock);
    EXPECT_FALSE(silent(outputs, kBlock));

    ASSERT_TRUE(instance.load(instance.save()));
    instance.process(outputs, kBlock);  // fades out: the note no longer counts
    instance.process(outputs, kBlock);
    EXPECT_TRUE(silent(outputs, kBlock));
    EventList release;
    release.note(abi::kEventNoteOff, 0, 60);
    instance.process(outputs, kBlock, &release);
    EXPECT_TRUE(silent(outputs, kBlock));

    EventList press;
    press.note(abi::kEventNoteOn, 0, 62);
    instance.process(outputs, kBlock, &press);
    expect_loop_frames(outputs, stems, kFadeSamples, kFadeSamples, kBlock);
}

}  // namespace
}  // namespace daxen::testing

namespace daxen::testing {
namespace {

bool set_offline(Instance& instance, bool offline) {
    const auto* render = instance.extension<abi::PluginRender>("clap.render");
    return render != nullptr &&
           render->set(instance.plugin(), offline ? abi::kRenderOffline : abi::kRenderRealtime);
}

// An offline bounce, blocks processed as fast as possible with the transport running, equals
// the offline build sample for sample from its first block: from the start of the song, and
// again after a reactivation from a position inside the loop, across the loop's end.
TEST(ClapOffline, BounceEqualsTheOfflineBuildFromTheFirstSample) {
    LoadedBundle bundle;
    const Stems& stems = offline_beat(0, 1, 120.0f);
    const std::uint64_t frames = frames_of(stems);
    TestHost host({});
    Instance instance(bundle, host.host());
    const auto* render = instance.extension<abi::PluginRender>("clap.render");
    ASSERT_NE(render, nullptr);
    EXPECT_FALSE(render->has_hard_realtime_requirement(instance.plugin()));
    EXPECT_FALSE(render->set(instance.plugin(), 2));
    ASSERT_TRUE(set_offline(instance, true));
    for (const std::int64_t start : {std::int64_t{0}, static_cast<std::int64_t>(frames) - 700}) {
        SCOPED_TRACE(start);
        ASSERT_TRUE(instance.activate(kRate, kBlock));
        Outputs outputs(kBlock);
        for (int block = 0; block < 6; ++block) {
            const std::int64_t at = start + block * static_cast<std::int64_t>(kBlock);
            const abi::EventTransport transport = playing_transport(at, kRate, 120.0);
            instance.process(outputs, kBlock, nullptr, &transport);
            expect_loop_frames(outputs, stems, static_cast<std::uint64_t>(at) % frames, 0, kBlock);
        }
        instance.deactivate();
    }
    EXPECT_TRUE(host.record().logs.empty());
}

// Modulation changes what plays, never the stored value: the Drums level modulated by -1
// falls silent through the 20 ms smoother and comes back when the modulation ends; Beat
// number modulated by +1 plays the next beat; a state saved meanwhile holds the unmodulated
// values.
TEST(ClapModulation, MovesGainsAndTheBeatButNotTheStoredValues) {
    LoadedBundle bundle;
    TestHost host({});
    Instance instance(bundle, host.host());
    ASSERT_TRUE(set_offline(instance, true));
    ASSERT_TRUE(instance.activate(kRate, kBlock));
    const Stems& first = offline_beat(0, 1, 120.0f);
    Outputs outputs(kBlock);
    std::int64_t clock = 0;
    const auto block = [&](EventList* events) {
        const abi::EventTransport transport = playing_transport(clock, kRate, 120.0);
        instance.process(outputs, kBlock, events, &transport);
        clock += kBlock;
    };
    block(nullptr);
    EventList silence;
    silence.modulation(0, kDrumsId, -1.0);
    block(&silence);
    block(nullptr);  // 882 samples of ramp have passed after two blocks
    for (uint32_t i = 882 - kBlock; i < kBlock; ++i) {
        ASSERT_EQ(outputs.at(1, 0, i), 0.0f) << i;
        const std::uint64_t frame = static_cast<std::uint64_t>(clock - kBlock + i);
        ASSERT_EQ(outputs.at(2, 0, i), first[1][2 * frame]) << i;
    }
    EXPECT_NEAR(instance.value(kDrumsId), 0.88223517, 1e-7);
    const std::string saved_while_modulated = instance.document();
    EventList end;
    end.modulation(0, kDrumsId, 0.0);
    block(&end);
    block(nullptr);
    const std::uint64_t at = static_cast<std::uint64_t>(clock - kBlock);
    expect_loop_frames(outputs, first, at + (882 - kBlock), 882 - kBlock, kBlock);

    EventList next;
    next.modulation(0, kBeatId, 1.0, 7);  // a note id: the plug-in's one voice
    for (int b = 0; b < 25; ++b) block(b == 0 ? &next : nullptr);  // the throttle runs out
    const Stems& second = offline_beat(0, 2, 120.0f);
    EventList none;
    block(&none);
    // The beat was swapped in with a 5 ms fade at some block; well after it, it plays alone.
    block(nullptr);
    expect_loop_frames(outputs, second,
                       static_cast<std::uint64_t>(clock - kBlock) % frames_of(second), 0, kBlock);
    EXPECT_EQ(instance.value(kBeatId), 0.0);
    EXPECT_NE(saved_while_modulated.find(R"("beat":{"i32":1})"), std::string::npos);
    EXPECT_NE(saved_while_modulated.find(R"("drums":{"f32":1.0})"), std::string::npos);
    EXPECT_EQ(instance.document(), saved_while_modulated);
}

}  // namespace
}  // namespace daxen::testing
