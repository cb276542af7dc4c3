// The music-device layer driven through the bundle's exported factory by a stand-in host:
// identity, parameters, state, lifecycle, MIDI while inactive and the render cycle.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "../clap/clap_host.hpp"
#include "au/adapter.hpp"
#include "au/host_transport.hpp"
#include "stand_in_host.hpp"

namespace daxen::testing {
namespace {

using au::Scope;

// The static local loads the bundle on the first call and keeps it for the rest of the process, so
// tests share one loaded bundle while each opens its own AuInstance from it.
const AuBundle& bundle() {
    static const AuBundle loaded;
    return loaded;
}

// The order matters: the parameter list is compared with this array index by index.
constexpr uint32_t kIds[] = {kSoundId, kBeatId, kDrumsId, kBassId, kMusicId, kVoiceId};
// The level parameters' default on the host's 0 to 1 scale. The saved document writes the same
// setting as 1.0, so host values and document values of a level are not interchangeable.
constexpr float kUnityGain = 0.88223517f;

// Returns the plug-in's own saved state as JSON text by skipping the 8 bytes that precede it in
// the class information's data entry. Tests use it to see what has reached the plug-in, which can
// differ from what get_parameter reports.
std::string document_of(AuInstance& instance) {
    au::PlistDict dict;
    EXPECT_EQ(instance.get(au::kPropClassInfo, dict), au::kNoErr);
    const auto& bytes = std::get<std::vector<uint8_t>>(dict.at("data").value);
    return std::string(bytes.begin() + 8, bytes.end());
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(AuAdapter, OpensThePluginOfItsOwnBundleAndAnswersItsFixedProperties) {
    ::testing::internal::CaptureStdout();
    // Opening happens in the constructor, so the capture has to be running before this line to
    // catch the message.
    AuInstance instance(bundle());
    const std::string printed = ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(instance.open_status(), au::kNoErr);
    EXPECT_EQ(printed, "[clap-wrapper] auv2: Initialized 'com." DAXEN_MAKER_DOMAIN
                       ".daxen-ku' / 'Daxen-Ku' / '0.1.0'\n");

    // Starts at a value that no answer has, so a call that reports success without writing
    // anything still fails the check.
    uint32_t count = 9;
    EXPECT_EQ(instance.get(au::kPropElementCount, count, Scope::output), au::kNoErr);
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(instance.get(au::kPropElementCount, count, Scope::input), au::kNoErr);
    EXPECT_EQ(count, 0u);
    const char* names[] = {"Mix", "Drums", "Bass", "Music", "Voice"};
    for (uint32_t k = 0; k < 5; ++k) {
        std::string name;
        EXPECT_EQ(instance.get(au::kPropElementName, name, Scope::output, k), au::kNoErr);
        EXPECT_EQ(name, names[k]);
    }
    au::ChannelConfig channels{};
    EXPECT_EQ(instance.get(au::kPropSupportedNumChannels, channels), au::kNoErr);
    EXPECT_EQ(channels.inputs, 0);
    EXPECT_EQ(channels.outputs, 2);

    int32_t protocol = 0;
    uint32_t value = 9;
    EXPECT_EQ(instance.get(au::kPropMidiProtocol, protocol), au::kNoErr);
    EXPECT_EQ(protocol, 1);
    EXPECT_EQ(instance.get(au::kPropInstrumentCount, value), au::kNoErr);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(instance.get(au::kPropSupportsStartStopNote, value), au::kNoErr);
    EXPECT_EQ(value, 1u);

    // Not offered.
    for (uint32_t id : {au::kPropBypassEffect, au::kPropFactoryPresets,
                        au::kPropParameterValueStrings, au::kPropParameterValueFromString}) {
        // The size goes in as the room available. It is ample here, so a refusal comes from the
        // property itself and not from a short buffer.
        uint32_t size = 64;
        char scratch[64];
        EXPECT_EQ(instance.get(id, Scope::global, 0, scratch, &size), au::kErrInvalidProperty)
            << "property " << id;
    }
    // Preset numbers from zero up mean factory presets in Audio Units, and this unit offers none,
    // so selecting one is refused.
    EXPECT_EQ(instance.set(au::kPropPresentPreset, au::Preset{0, "Factory"}),
              au::kErrInvalidPropertyValue);

    // Stereo only, on every output element; there are no inputs.
    for (uint32_t k = 0; k < 5; ++k) {
        for (uint32_t ch : {1u, 3u, 8u}) {
            EXPECT_EQ(instance.set(au::kPropStreamFormat, au::StreamFormat{48000.0, ch},
                                   Scope::output, k),
                      au::kErrFormatNotSupported);
        }
        EXPECT_EQ(
            instance.set(au::kPropStreamFormat, au::StreamFormat{48000.0, 2}, Scope::output, k),
            au::kNoErr);
    }
    // The format itself is the accepted stereo one, so the error can only come from the element:
    // the input scope has none, not even element 0.
    EXPECT_EQ(instance.set(au::kPropStreamFormat, au::StreamFormat{48000.0, 2}, Scope::input, 0),
              au::kErrInvalidElement);
}

TEST(AuAdapter, PublishesTheSixParametersWithTheirInfoAndTexts) {
    AuInstance instance(bundle());
    // Room for eight ids where six are expected: size goes in as 32 bytes and must come back as
    // the 24 written, so a longer or shorter list is noticed.
    uint32_t ids[8] = {};
    uint32_t size = sizeof ids;
    ASSERT_EQ(instance.get(au::kPropParameterList, Scope::global, 0, ids, &size), au::kNoErr);
    ASSERT_EQ(size, 6 * sizeof(uint32_t));
    for (int i = 0; i < 6; ++i) EXPECT_EQ(ids[i], kIds[i]);

    // The columns in which the parameters differ. What they share, such as the minimum of 0 and
    // the flags, is checked directly in the loop.
    struct Row {
        uint32_t id;
        const char* name;
        float max, def;
        uint32_t unit;
    };
    const Row rows[] = {
        {kSoundId, "Sound", 6.0f, 0.0f, au::kUnitIndexed},
        {kBeatId, "Beat number", 9998.0f, 0.0f, au::kUnitIndexed},
        {kDrumsId, "Drums", 1.0f, kUnityGain, au::kUnitGeneric},
        {kBassId, "Bass", 1.0f, kUnityGain, au::kUnitGeneric},
        {kMusicId, "Music", 1.0f, kUnityGain, au::kUnitGeneric},
        {kVoiceId, "Voice", 1.0f, kUnityGain, au::kUnitGeneric},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        au::ParameterInfo info{};
        // For this property the element argument carries the parameter id, which is why an unknown
        // id further down gives a parameter error and not an element error.
        ASSERT_EQ(instance.get(au::kPropParameterInfo, info, Scope::global, row.id), au::kNoErr);
        EXPECT_EQ(info.name, row.name);
        EXPECT_EQ(info.fixed_name[0], '\0');
        EXPECT_EQ(info.min_value, 0.0f);
        EXPECT_EQ(info.max_value, row.max);
        EXPECT_EQ(info.default_value, row.def);
        EXPECT_EQ(info.unit, row.unit);
        EXPECT_EQ(info.flags, 0xC8A00011u);
        EXPECT_EQ(info.clump_id, 0u);
    }
    au::ParameterInfo info{};
    EXPECT_EQ(instance.get(au::kPropParameterInfo, info, Scope::global, 12345),
              au::kErrInvalidParameter);

    // Texts come from the plug-in, for the given value or the current one.
    LoadedBundle clap;
    // A second instance, opened through CLAP without the music-device layer, supplies the expected
    // gain text, so the test need not spell out the plug-in's formatting.
    Instance reference(clap);
    const float zero = 0.0f;
    au::ParameterStringFromValue beat{kBeatId, &zero, {}};
    EXPECT_EQ(instance.get(au::kPropParameterStringFromValue, beat), au::kNoErr);
    EXPECT_EQ(beat.text, "1");
    au::ParameterStringFromValue gain{kDrumsId, &kUnityGain, {}};
    EXPECT_EQ(instance.get(au::kPropParameterStringFromValue, gain), au::kNoErr);
    EXPECT_EQ(gain.text, reference.text(kDrumsId, double(kUnityGain)));
    // Agreement with the reference would not show that the default really reads as about zero, so
    // the start of the text is checked too.
    EXPECT_EQ(gain.text.rfind("0.0", 0), 0u) << gain.text;
    // A null value pointer asks for the text of the current value, here the default sound 0.
    au::ParameterStringFromValue current{kSoundId, nullptr, {}};
    EXPECT_EQ(instance.get(au::kPropParameterStringFromValue, current), au::kNoErr);
    EXPECT_EQ(current.text, "Soul School");
}

// Follows a change through two places: the value this layer reports at once, and the plug-in's
// document, which changes only when a block, an idle flush or an initialise delivers it.
TEST(AuAdapter, ParameterChangesReachThePluginNextBlockOrByTheIdleFlush) {
    AuInstance instance(bundle());
    ASSERT_EQ(instance.initialize(), au::kNoErr);
    std::vector<float> left, right;

    // Active: the change waits for the next block.
    ASSERT_EQ(instance.set_parameter(kBeatId, 41.0f, 300), au::kNoErr);
    float value = 0;
    EXPECT_EQ(instance.get_parameter(kBeatId, value), au::kNoErr);
    EXPECT_EQ(value, 41.0f);
    // The document counts beats from 1 and the parameter from 0, so the untouched beat is 1 here
    // and the pending 41 will appear as 42.
    EXPECT_TRUE(contains(document_of(instance), "\"beat\":{\"i32\":1}"));
    // The change was set for frame 300, beyond the end of this 256-frame block, and must still
    // arrive with it instead of being lost.
    ASSERT_EQ(instance.render(0, 0.0, 256, left, right), au::kNoErr);
    EXPECT_TRUE(contains(document_of(instance), "\"beat\":{\"i32\":42}"));

    // A change queued for a block that never comes survives the deactivation.
    ASSERT_EQ(instance.set_parameter(kSoundId, 3.0f), au::kNoErr);
    ASSERT_EQ(instance.uninitialize(), au::kNoErr);
    // Inactive: flushed from the idle timer, but only once no audio was rendered for 50 ms.
    ASSERT_EQ(instance.set_parameter(kDrumsId, 0.5f), au::kNoErr);
    // This idle call comes straight after the render above, inside the quiet time, so it must
    // deliver nothing and the sound stays at its old value.
    instance.idle();
    EXPECT_TRUE(contains(document_of(instance), "\"sound\":{\"string\":\"soul\"}"));
    std::this_thread::sleep_for(au::Adapter::kFlushQuiet + std::chrono::milliseconds(10));
    // Now the quiet time has passed, and one call delivers both the sound queued while active and
    // the drums level set while inactive.
    instance.idle();
    const std::string after = document_of(instance);
    EXPECT_TRUE(contains(after, "\"sound\":{\"string\":\"cold\"}")) << after;
    // Only a departure from the default is checked, because the document holds the level on its
    // own scale and 0.5 would not appear there as 0.5.
    EXPECT_FALSE(contains(after, "\"drums\":{\"f32\":1.0}")) << after;

    EXPECT_EQ(instance.set_parameter(4242, 1.0f), au::kErrInvalidParameter);

    // A change made while inactive and not yet flushed is not held back by an initialise.
    ASSERT_EQ(instance.set_parameter(kBeatId, 99.0f), au::kNoErr);
    // No idle call or render follows the change, so initialising alone has to deliver it: 99
    // becomes beat 100.
    ASSERT_EQ(instance.initialize(), au::kNoErr);
    EXPECT_TRUE(contains(document_of(instance), "\"beat\":{\"i32\":100}"));
}

TEST(AuAdapter, SavesAndRestoresTheClassInformation) {
    AuInstance instance(bundle());
    au::PlistDict saved;
    ASSERT_EQ(instance.get(au::kPropClassInfo, saved), au::kNoErr);
    EXPECT_EQ(std::get<int32_t>(saved.at("version").value), 0);
    EXPECT_EQ(std::get<int32_t>(saved.at("type").value), int32_t(au::four_cc("aumu")));
    EXPECT_EQ(std::get<int32_t>(saved.at("subtype").value), int32_t(au::four_cc("Dxku")));
    EXPECT_EQ(std::get<int32_t>(saved.at("manufacturer").value), int32_t(au::four_cc("Orvk")));
    EXPECT_EQ(std::get<std::string>(saved.at("name").value), "Untitled");
    const auto& data = std::get<std::vector<uint8_t>>(saved.at("data").value);
    const std::string stream(data.begin(), data.end());
    // Compared byte for byte, so a change in key order, number format or header shows up here.
    EXPECT_EQ(stream, state_stream("{\"version\":\"0.1.0\",\"params\":{\"bass\":{\"f32\":1.0},"
                                   "\"beat\":{\"i32\":1},\"drums\":{\"f32\":1.0},\"music\":{"
                                   "\"f32\":1.0},\"sound\":{\"string\":\"soul\"},\"voice\":{"
                                   "\"f32\":1.0}},\"fields\":{}}"));
    EXPECT_EQ(instance.get(au::kPropClassInfo, Scope::global, 0, nullptr, nullptr),
              au::kErrInvalidParameter);

    int announced = 0;
    // Registered after the first read and before the restores, so the counter sees only what the
    // cases cause. The callback captures nothing and reaches the counter through the user pointer.
    instance.add_listener(
        au::kPropPresentPreset,
        [](void* user, void*, uint32_t, Scope, uint32_t) { ++*static_cast<int*>(user); },
        &announced);
    auto preset_name = [&] {
        au::Preset preset{};
        instance.get(au::kPropPresentPreset, preset);
        return preset.name;
    };
    auto bytes_of = [](const std::string& s) {
        return au::PlistValue{std::vector<uint8_t>(s.begin(), s.end())};
    };
    // Names only the beat; a document that leaves out the other parameters must still load.
    const std::string beat42 =
        state_stream("{\"version\":\"0.1.0\",\"params\":{\"beat\":{\"i32\":42}},\"fields\":{}}");

    // The cases run in order on one instance, so name_after also depends on the case before: the
    // last one must replace "Mine" with "Untitled", not merely leave the name alone.
    struct Case {
        const char* what;
        au::PlistDict dict;
        au::Status status;
        const char* name_after;
    };
    const Case cases[] = {
        {"no data", {{"name", au::PlistValue{std::string("X")}}}, au::kErrGeneric, "Untitled"},
        {"data that is not bytes",
         {{"data", au::PlistValue{std::string("{}")}}},
         au::kErrGeneric,
         "Untitled"},
        {"data that does not load",
         {{"data", bytes_of(state_stream("{\"params\":{}}"))},
          {"name", au::PlistValue{std::string("Broken")}}},
         au::kErrInvalidPropertyValue,
         "Untitled"},
        {"empty data", {{"data", bytes_of("")}}, au::kErrInvalidPropertyValue, "Untitled"},
        {"data and a name",
         {{"data", bytes_of(beat42)}, {"name", au::PlistValue{std::string("Mine")}}},
         au::kNoErr,
         "Mine"},
        {"data without a name, from another unit",
         {{"data", bytes_of(beat42)}, {"type", au::PlistValue{int32_t(7)}}},
         au::kNoErr,
         "Untitled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(instance.set(au::kPropClassInfo, c.dict), c.status);
        EXPECT_EQ(preset_name(), c.name_after);
    }
    // One announcement for each of the two restores that succeed; the four refused ones must stay
    // silent and keep the name, even where the dictionary carried one.
    EXPECT_EQ(announced, 2);
    // The host reads the restored values back from this layer.
    float beat = 0;
    EXPECT_EQ(instance.get_parameter(kBeatId, beat), au::kNoErr);
    // Beat 42 in the document is 41 on the host's scale.
    EXPECT_EQ(beat, 41.0f);
}

TEST(AuAdapter, MidiWhileInactiveIsDroppedAndRenderEdgesAreSafe) {
    AuInstance instance(bundle());
    uint32_t note = 0;
    EXPECT_EQ(instance.start_note(60.0f, 100.0f, note), au::kErrUninitialized);
    EXPECT_EQ(instance.stop_note(1), au::kErrUninitialized);
    // Unlike the note calls, raw MIDI reports success while inactive, although the event goes
    // nowhere.
    EXPECT_EQ(instance.midi(0x90, 60, 100), au::kNoErr);

    std::vector<float> left, right;
    uint32_t flags = 0;
    EXPECT_EQ(instance.render(0, 0.0, 128, left, right, &flags), au::kNoErr);
    EXPECT_TRUE(flags & au::kRenderOutputIsSilence);
    EXPECT_EQ(left, std::vector<float>(128, 0.0f));

    // The slice size has to be set before initialising; afterwards it and the sample rate are
    // locked, as the next checks show.
    ASSERT_EQ(instance.set(au::kPropMaximumFramesPerSlice, uint32_t{512}), au::kNoErr);
    ASSERT_EQ(instance.initialize(), au::kNoErr);
    EXPECT_EQ(instance.set(au::kPropMaximumFramesPerSlice, uint32_t{256}), au::kErrInitialized);
    EXPECT_EQ(instance.set(au::kPropSampleRate, 96000.0, Scope::output), au::kErrInitialized);

    // Starts negative so that an unwritten result cannot pass for the expected 0.
    double tail = -1;
    EXPECT_EQ(instance.get(au::kPropTailTime, tail), au::kNoErr);
    EXPECT_EQ(tail, 0.0);  // before the first block
    flags = au::kRenderPreflight;
    EXPECT_EQ(instance.render(0, 0.0, 128, left, right, &flags), au::kNoErr);
    EXPECT_TRUE(flags & au::kRenderOutputIsSilence);
    EXPECT_EQ(instance.get(au::kPropTailTime, tail), au::kNoErr);
    EXPECT_EQ(tail, 0.0);  // a pre-flight reaches no plug-in

    // The first real block; from here on the plug-in's tail is known. It is the largest unsigned
    // 32-bit frame count divided by the sample rate, about 97391.5 seconds at 44100.
    EXPECT_EQ(instance.render(0, 128.0, 128, left, right), au::kNoErr);
    EXPECT_EQ(instance.get(au::kPropTailTime, tail), au::kNoErr);
    EXPECT_NEAR(tail, 4294967295.0 / 44100.0, 1e-6);
    double latency = -1;
    EXPECT_EQ(instance.get(au::kPropLatency, latency), au::kNoErr);
    EXPECT_EQ(latency, 0.0);

    // An output element without a buffer fails the render; so does an unknown element.
    au::AudioBufferList unallocated{2, {{1, 512, nullptr}, {1, 512, nullptr}}};
    // The buffer sizes are right for 128 frames of 4 bytes, which leaves the null data pointers as
    // the only reason to fail.
    EXPECT_EQ(instance.render_list(0, 256.0, 128, unallocated), au::kErrInvalidPropertyValue);
    EXPECT_EQ(instance.render(7, 256.0, 128, left, right), au::kErrInvalidElement);
    // The failed renders must not leave the unit unusable: a note with a fractional pitch still
    // starts, and the id it returns stops it.
    EXPECT_EQ(instance.start_note(60.4f, 100.0f, note), au::kNoErr);
    EXPECT_EQ(instance.stop_note(note), au::kNoErr);
}

TEST(AuAdapter, TailReadsTheKeepAliveTimeAt48000) {
    AuInstance instance(bundle());
    // Must come before initialise, which locks the rate.
    ASSERT_EQ(instance.set(au::kPropSampleRate, 48000.0, Scope::output), au::kNoErr);
    ASSERT_EQ(instance.initialize(), au::kNoErr);
    std::vector<float> left, right;
    // One block is needed first, because the tail reads 0 until then.
    ASSERT_EQ(instance.render(0, 0.0, 256, left, right), au::kNoErr);
    double tail = 0;
    ASSERT_EQ(instance.get(au::kPropTailTime, tail), au::kNoErr);
    // 4294967295 / 48000 is about 89478.485. At 44100 it would be about 97391.5, so this also
    // proves that the chosen rate is used.
    EXPECT_NEAR(tail, 89478.485, 0.001);
}

}  // namespace
}  // namespace daxen::testing
