// The bundle as a host first meets it: entry, factory, descriptor, ports and parameter list.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "clap_host.hpp"

namespace daxen::testing {
namespace {

// Checks what the bundle tells a host about itself, following the host's own path: the entry gives
// the factory, the factory gives the descriptor and the plug-in, and the plug-in gives its
// extensions. LoadedBundle and Instance do the loading and creation, and the tests then call the C
// function tables directly, also with null pointers, near-miss ids and indexes past the end. The
// logging test differs from the rest: it needs the first load in its process and skips itself
// otherwise.
TEST(ClapEntry, AnswersOnlyThePluginFactoryId) {
    LoadedBundle bundle;
    const auto& entry = bundle.entry();
    EXPECT_EQ(entry.clap_version.major, 1u);
    EXPECT_EQ(entry.clap_version.minor, 2u);
    EXPECT_EQ(entry.clap_version.revision, 2u);
    // Hosts call init again, with the bundle's folder, and ignore the answer.
    EXPECT_TRUE(entry.init(std::filesystem::path(DAXEN_CLAP_BUNDLE).parent_path().c_str()));
    // LoadedBundle has already called init, so this is a repeated call, and a null path must be
    // accepted too.
    EXPECT_TRUE(entry.init(nullptr));

    // The same address as at loading: a repeated request must not produce another factory.
    EXPECT_EQ(entry.get_factory("clap.plugin-factory"), &bundle.factory());
    // Near misses such as a trailing space, a missing last letter or other case show that the
    // whole id has to match.
    for (const char* other :
         {"clap.preset-discovery-factory/2", "clap.plugin-factory-info-as-auv2.draft0",
          "clap.plugin-factory ", "clap.plugin-factor", "CLAP.PLUGIN-FACTORY", ""}) {
        EXPECT_EQ(entry.get_factory(other), nullptr) << other;
    }
    EXPECT_EQ(entry.get_factory(nullptr), nullptr);
}

// The log goes to the file DAXEN_KU_LOG names; one that cannot be opened gives a warning on
// standard error, where the messages then go too.
TEST(ClapEntry, LogsWhereTheEnvironmentSays) {
    // With RTLD_NOLOAD, dlopen loads nothing and returns a handle only if the library is already
    // in the process.
    if (dlopen(DAXEN_CLAP_BUNDLE, RTLD_NOW | RTLD_NOLOAD) != nullptr) {
        GTEST_SKIP() << "logging was set up by an earlier load in this process";
    }
    // The process id keeps test runs going on at the same time out of each other's folder.
    const auto folder =
        std::filesystem::temp_directory_path() / ("daxen-ku-log-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // Both loads below ask for unloading on close, because the second has to read the variable
    // afresh instead of keeping the first log.
    const auto log = folder / "plugin.log";
    ::setenv("DAXEN_KU_LOG", log.c_str(), 1);
    { LoadedBundle bundle(Unloading::unloaded_when_closed); }
    std::ifstream written(log);
    std::string line;
    // The load message must be the first line of the log. It is read after the bundle's scope has
    // ended.
    std::getline(written, line);
    EXPECT_NE(line.find("loaded from " DAXEN_CLAP_BUNDLE), std::string::npos) << line;

    ::setenv("DAXEN_KU_LOG", (folder / "missing" / "plugin.log").c_str(), 1);
    ::testing::internal::CaptureStderr();
    { LoadedBundle bundle(Unloading::unloaded_when_closed); }
    // The folder "missing" is never created, so opening the log fails and both the warning and the
    // load message must turn up here.
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("cannot open log file"), std::string::npos) << errors;
    EXPECT_NE(errors.find("loaded from"), std::string::npos) << errors;
    ::unsetenv("DAXEN_KU_LOG");
    std::filesystem::remove_all(folder);
}

TEST(ClapFactory, OneDescriptorWithTheProductIdentity) {
    LoadedBundle bundle;
    const auto& factory = bundle.factory();
    // With a count of 1, index 1 below is the first one out of range.
    ASSERT_EQ(factory.get_plugin_count(&factory), 1u);
    EXPECT_EQ(factory.get_plugin_descriptor(&factory, 1), nullptr);
    EXPECT_EQ(factory.get_plugin_descriptor(&factory, UINT32_MAX), nullptr);

    const auto& d = bundle.descriptor();
    EXPECT_EQ(d.clap_version.major, 1u);
    EXPECT_EQ(d.clap_version.minor, 2u);
    EXPECT_EQ(d.clap_version.revision, 2u);
    EXPECT_STREQ(d.id, "com." DAXEN_MAKER_DOMAIN ".daxen-ku");
    EXPECT_STREQ(d.name, "Daxen-Ku");
    EXPECT_STREQ(d.vendor, "Orvatek");
    EXPECT_STREQ(d.url, DAXEN_PRODUCT_URL);
    EXPECT_STREQ(d.manual_url, DAXEN_PRODUCT_URL);
    EXPECT_STREQ(d.support_url, "");
    EXPECT_STREQ(d.version, "0.1.0");
    EXPECT_STREQ(d.description, "One button, one beat");
    // The entries are read by index next, so a null list has to end the test here.
    ASSERT_NE(d.features, nullptr);
    EXPECT_STREQ(d.features[0], "instrument");
    EXPECT_STREQ(d.features[1], "drum-machine");
    EXPECT_STREQ(d.features[2], "stereo");
    // The list carries no count; a null pointer after the last feature tells the host where to
    // stop.
    EXPECT_EQ(d.features[3], nullptr);
    // Built once: every lookup returns the same record.
    EXPECT_EQ(&d, factory.get_plugin_descriptor(&factory, 0));
}

TEST(ClapFactory, CreatesOnlyForTheExactId) {
    LoadedBundle bundle;
    const auto& factory = bundle.factory();
    const std::string id = bundle.descriptor().id;
    std::string upper = id;
    // The cast to unsigned char is needed because toupper is undefined for negative char values.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Other case, a trailing space, a missing last character, another prefix and an empty id.
    for (const std::string& wrong : {upper, id + " ", id.substr(0, id.size() - 1),
                                     std::string("com.other.daxen-ku"), std::string()}) {
        EXPECT_EQ(factory.create_plugin(&factory, bare_host(), wrong.c_str()), nullptr) << wrong;
    }
    EXPECT_EQ(factory.create_plugin(&factory, bare_host(), nullptr), nullptr);

    // Created without Instance so that the raw sequence of create, init and destroy is visible.
    // The function pointers of bare_host are null, so the plug-in has to manage without calling
    // them.
    const abi::Plugin* plugin = factory.create_plugin(&factory, bare_host(), id.c_str());
    ASSERT_NE(plugin, nullptr);
    // The plug-in points to the factory's own descriptor, not to a copy with equal text.
    EXPECT_EQ(plugin->desc, &bundle.descriptor());
    EXPECT_TRUE(plugin->init(plugin));
    plugin->destroy(plugin);
}

TEST(ClapInstance, OffersItsExtensionsByExactIdOnly) {
    LoadedBundle bundle;
    Instance instance(bundle);
    // Asking for void gives the bare pointer, which is enough to see whether an extension is
    // offered.
    for (const char* id :
         {"clap.params", "clap.state", "clap.audio-ports", "clap.audio-ports-config",
          "clap.note-ports", "clap.latency", "clap.tail", "clap.gui", "clap.posix-fd-support",
          "clap.timer-support"}) {
        EXPECT_NE(instance.extension<void>(id), nullptr) << id;
    }
    // Wrong case and a trailing space, but also two genuine CLAP extensions that this plug-in does
    // not offer.
    for (const char* id :
         {"clap.GUI", "clap.PARAMS", "clap.params ", "clap.voice-info", "clap.thread-pool", ""}) {
        EXPECT_EQ(instance.extension<void>(id), nullptr) << id;
    }
    EXPECT_EQ(instance.extension<void>(nullptr), nullptr);
}

// Everything a host may ask before activating: ports, layouts, latency, tail, parameters.
TEST(ClapInstance, DeclaresFiveStereoOutputsAndOneNoteInputBeforeActivation) {
    LoadedBundle bundle;
    Instance instance(bundle);
    const auto* plugin = instance.plugin();

    const auto* latency = instance.extension<abi::PluginLatency>("clap.latency");
    EXPECT_EQ(latency->get(plugin), 0u);
    const auto* tail = instance.extension<abi::PluginTail>("clap.tail");
    EXPECT_EQ(tail->get(plugin), 0u);

    const auto* ports = instance.extension<abi::PluginAudioPorts>("clap.audio-ports");
    // The second argument selects the direction, true for inputs. An instrument without audio
    // input reports none.
    EXPECT_EQ(ports->count(plugin, true), 0u);
    ASSERT_EQ(ports->count(plugin, false), 5u);
    const char* names[] = {"Mix", "Drums", "Bass", "Music", "Voice"};
    for (uint32_t i = 0; i < 5; ++i) {
        abi::AudioPortInfo info{};
        ASSERT_TRUE(ports->get(plugin, i, false, &info));
        EXPECT_EQ(info.id, i);
        EXPECT_STREQ(info.name, names[i]);
        // The lowest bit marks the main port in CLAP; Mix at index 0 has it and the four stems do
        // not.
        EXPECT_EQ(info.flags, i == 0 ? 1u : 0u);
        EXPECT_EQ(info.channel_count, 2u);
        EXPECT_STREQ(info.port_type, "stereo");
        // UINT32_MAX is CLAP's invalid id: with no inputs, there is no port to share a buffer
        // with.
        EXPECT_EQ(info.in_place_pair, UINT32_MAX);
    }
    // The three refusals are an index past the end, a direction without ports and a null
    // destination.
    abi::AudioPortInfo unused{};
    EXPECT_FALSE(ports->get(plugin, 5, false, &unused));
    EXPECT_FALSE(ports->get(plugin, 0, true, &unused));
    EXPECT_FALSE(ports->get(plugin, 0, false, nullptr));

    const auto* configs =
        instance.extension<abi::PluginAudioPortsConfig>("clap.audio-ports-config");
    // The single layout has to agree with the ports above: no inputs, five outputs and a stereo
    // main output.
    ASSERT_EQ(configs->count(plugin), 1u);
    abi::AudioPortsConfig config{};
    ASSERT_TRUE(configs->get(plugin, 0, &config));
    EXPECT_STREQ(config.name, "Mix and stems");
    EXPECT_EQ(config.input_port_count, 0u);
    EXPECT_EQ(config.output_port_count, 5u);
    EXPECT_FALSE(config.has_main_input);
    EXPECT_TRUE(config.has_main_output);
    EXPECT_EQ(config.main_output_channel_count, 2u);
    EXPECT_STREQ(config.main_output_port_type, "stereo");
    EXPECT_FALSE(configs->get(plugin, 1, &config));
    // Selection goes by the id the layout reported, not by its index.
    EXPECT_TRUE(configs->select(plugin, config.id));

    const auto* notes = instance.extension<abi::PluginNotePorts>("clap.note-ports");
    EXPECT_EQ(notes->count(plugin, false), 0u);
    ASSERT_EQ(notes->count(plugin, true), 1u);
    abi::NotePortInfo note{};
    ASSERT_TRUE(notes->get(plugin, 0, true, &note));
    EXPECT_EQ(note.id, 0u);
    EXPECT_STREQ(note.name, "Note Input");
    EXPECT_EQ(note.supported_dialects, 3u);  // CLAP and MIDI 1.0
    EXPECT_EQ(note.preferred_dialect, 1u);   // CLAP
    EXPECT_FALSE(notes->get(plugin, 1, true, &note));
}

TEST(ClapParams, ListsTheSixParametersWithTheirHostIdentity) {
    struct Expected {
        abi::Id id;
        uint32_t flags;
        const char* name;
        double max;
        double default_value;
    };
    // The flags are sums of CLAP bits: 1056 = 1024 + 32 stands for modulatable and automatable,
    // and 1057 adds the lowest bit for stepped, which Sound and Beat number have.
    const Expected expected[] = {
        {kSoundId, 1057, "Sound", 6.0, 0.0},        {kBeatId, 1057, "Beat number", 9998.0, 0.0},
        {kDrumsId, 1056, "Drums", 1.0, 0.88223517}, {kBassId, 1056, "Bass", 1.0, 0.88223517},
        {kMusicId, 1056, "Music", 1.0, 0.88223517}, {kVoiceId, 1056, "Voice", 1.0, 0.88223517},
    };
    LoadedBundle bundle;
    Instance instance(bundle);
    const auto& params = instance.params();
    ASSERT_EQ(params.count(instance.plugin()), 6u);
    for (uint32_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(expected[i].name);
        abi::ParamInfo info;
        // Filled with a non-zero pattern so that a field get_info forgets to write cannot pass for
        // a null cookie, an empty module or a minimum of 0.
        std::memset(&info, 0x5A, sizeof info);
        ASSERT_TRUE(params.get_info(instance.plugin(), i, &info));
        EXPECT_EQ(info.id, expected[i].id);
        EXPECT_EQ(info.flags, expected[i].flags);
        EXPECT_EQ(info.cookie, nullptr);
        EXPECT_STREQ(info.name, expected[i].name);
        EXPECT_STREQ(info.module, "");
        EXPECT_EQ(info.min_value, 0.0);
        EXPECT_EQ(info.max_value, expected[i].max);
        // The table holds a rounded decimal, hence the tolerance. The next check is exact, since a
        // new instance must start at the very default it reports.
        EXPECT_NEAR(info.default_value, expected[i].default_value, 1e-7);
        EXPECT_EQ(instance.value(info.id), info.default_value);
    }
    abi::ParamInfo info{};
    EXPECT_FALSE(params.get_info(instance.plugin(), 6, &info));
    EXPECT_FALSE(params.get_info(instance.plugin(), 0, nullptr));
    double value = 0.0;
    // An id that belongs to no parameter must be refused, and so must a null destination for a
    // known one.
    EXPECT_FALSE(params.get_value(instance.plugin(), 12345, &value));
    EXPECT_FALSE(params.get_value(instance.plugin(), kBeatId, nullptr));
}

}  // namespace
}  // namespace daxen::testing
