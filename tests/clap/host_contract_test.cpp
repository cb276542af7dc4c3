// What the plug-in hands to hosts and takes from them: every record it fills, and its use of
// the host's own extensions, offered or not.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include "clap_host.hpp"

namespace daxen::testing {
namespace {

// A text field of a fixed size: terminated inside the field, and valid as a C text.
template <std::size_t N>
bool terminated(const char (&field)[N]) {
    // The search is bounded by N, so a field without a terminator gives false, where strlen would
    // read on past its end.
    return std::memchr(field, '\0', N) != nullptr;
}

// The finite check matters for infinity, which equals its own floor and would otherwise count as
// whole.
bool whole(double value) {
    return std::isfinite(value) && value == std::floor(value);
}

TEST(ClapRecords, EveryRecordHasTextsInEveryTextFieldAndValuesInRange) {
    LoadedBundle bundle;
    const abi::PluginDescriptor& d = bundle.descriptor();
    EXPECT_EQ(d.clap_version.major, 1u);
    // A null pointer fails here, while an empty text passes.
    for (const char* text :
         {d.id, d.name, d.vendor, d.url, d.manual_url, d.support_url, d.version, d.description}) {
        EXPECT_NE(text, nullptr);
    }
    ASSERT_NE(d.features, nullptr);
    // The list has no separate length: the count runs up to the closing null pointer, so the array
    // itself must not be null.
    std::size_t features = 0;
    while (d.features[features] != nullptr) EXPECT_GT(std::strlen(d.features[features++]), 0u);
    EXPECT_EQ(features, 3u);

    Instance instance(bundle);
    const abi::Plugin* plugin = instance.plugin();
    const auto* ports = instance.extension<abi::PluginAudioPorts>("clap.audio-ports");
    for (const bool input : {true, false}) {
        // The set starts empty for each direction, so an input and an output port may share an id
        // but two ports of one direction may not.
        std::set<abi::Id> ids;
        for (uint32_t i = 0; i < ports->count(plugin, input); ++i) {
            abi::AudioPortInfo info;
            // Filling the record with 0x5a first exposes fields the plug-in leaves unwritten: an
            // untouched name has no terminator, and an untouched channel count is far above 2.
            std::memset(&info, 0x5a, sizeof info);
            ASSERT_TRUE(ports->get(plugin, i, input, &info));
            EXPECT_TRUE(terminated(info.name));
            EXPECT_GT(std::strlen(info.name), 0u);
            ASSERT_NE(info.port_type, nullptr);
            EXPECT_GE(info.channel_count, 1u);
            EXPECT_LE(info.channel_count, 2u);
            EXPECT_EQ(info.in_place_pair, abi::kInvalidId);
            // No flag bit other than the lowest may be set.
            EXPECT_EQ(info.flags & ~1u, 0u);
            EXPECT_TRUE(ids.insert(info.id).second);
        }
    }
    const auto* configs =
        instance.extension<abi::PluginAudioPortsConfig>("clap.audio-ports-config");
    for (uint32_t i = 0; i < configs->count(plugin); ++i) {
        abi::AudioPortsConfig config;
        std::memset(&config, 0x5a, sizeof config);
        ASSERT_TRUE(configs->get(plugin, i, &config));
        EXPECT_TRUE(terminated(config.name));
        ASSERT_NE(config.main_input_port_type, nullptr);
        ASSERT_NE(config.main_output_port_type, nullptr);
        // Each configuration must report the same port counts as the audio-ports extension does.
        EXPECT_EQ(config.input_port_count, ports->count(plugin, true));
        EXPECT_EQ(config.output_port_count, ports->count(plugin, false));
        // The flag and the channel count must agree: a configuration without a main input has to
        // give zero channels for it, and one with a main input at least one.
        EXPECT_EQ(config.has_main_input, config.main_input_channel_count > 0);
        EXPECT_EQ(config.has_main_output, config.main_output_channel_count > 0);
    }
    const auto* notes = instance.extension<abi::PluginNotePorts>("clap.note-ports");
    for (const bool input : {true, false}) {
        for (uint32_t i = 0; i < notes->count(plugin, input); ++i) {
            abi::NotePortInfo info;
            std::memset(&info, 0x5a, sizeof info);
            ASSERT_TRUE(notes->get(plugin, i, input, &info));
            EXPECT_TRUE(terminated(info.name));
            // The preferred dialect must be one of the supported ones, and those may use just the
            // four lowest bits.
            EXPECT_NE(info.supported_dialects & info.preferred_dialect, 0u);
            EXPECT_EQ(info.supported_dialects & ~15u, 0u);
        }
    }
    const auto& params = instance.params();
    for (uint32_t i = 0; i < params.count(plugin); ++i) {
        abi::ParamInfo info;
        std::memset(&info, 0x5a, sizeof info);
        ASSERT_TRUE(params.get_info(plugin, i, &info));
        SCOPED_TRACE(info.name);
        EXPECT_TRUE(terminated(info.name));
        EXPECT_TRUE(terminated(info.module));
        EXPECT_EQ(info.cookie, nullptr);
        EXPECT_EQ(info.min_value, 0.0);
        EXPECT_LE(info.min_value, info.default_value);
        EXPECT_LE(info.default_value, info.max_value);
        EXPECT_TRUE(std::isfinite(info.max_value));
        // No state was loaded and no event sent to this instance, so the current value must equal
        // the default exactly.
        const double value = instance.value(info.id);
        EXPECT_EQ(value, info.default_value);
        if ((info.flags & abi::kParamIsStepped) != 0) {
            EXPECT_TRUE(whole(info.max_value) && whole(info.default_value) && whole(value));
        }
    }
}

// The scenario touches each use: a processed block (tail changes), a state load that changes
// a value and one that does not (rescan), a refused state (log), and every call (thread
// check). Each extension is used exactly where the host offers it.
TEST(ClapHostExtensions, EachIsUsedWhereOfferedAndNeededNowhere) {
    LoadedBundle bundle;
    // The braces fill Offers in declaration order: log, thread_check, tail, params. The omitted
    // wrong_thread keeps its default, false.
    const struct {
        const char* what;
        TestHost::Offers offers;
    } hosts[] = {
        {"all offered", {}},
        {"no log", {false, true, true, true}},
        {"no thread check", {true, false, true, true}},
        {"no tail", {true, true, false, true}},
        {"no params", {true, true, true, false}},
        {"none", {false, false, false, false}},
    };
    for (const auto& h : hosts) {
        SCOPED_TRACE(h.what);
        TestHost host(h.offers);
        Instance instance(bundle, host.host());
        const std::string defaults = instance.save();
        ASSERT_TRUE(instance.activate(48000.0, 256));
        Outputs outputs(256);
        instance.process(outputs, 256);
        // The second block must not ask for another callback: the count checked next is exactly 1
        // after both.
        instance.process(outputs, 256);
        ASSERT_EQ(host.record().callbacks_requested, 1);
        // The test makes the requested main-thread call itself, before the tail and rescan counts
        // are read.
        instance.plugin()->on_main_thread(instance.plugin());

        // Beat 9 has to differ from the beat of a fresh instance, or this load would change
        // nothing and the single rescan expected below would be missing.
        ASSERT_TRUE(instance.load_document(R"({"params":{"beat":{"i32":9}},"fields":{}})"));
        ASSERT_TRUE(instance.load_document(R"({"params":{"beat":{"i32":9}},"fields":{}})"));
        EXPECT_FALSE(instance.load_document("not a document"));

        // record() returns by value, so the checks below work on one snapshot taken after the
        // whole scenario.
        const TestHost::Record record = host.record();
        EXPECT_EQ(record.tail_changes, h.offers.tail ? 1 : 0);
        // Comparing whole vectors pins both the number of rescans and their flags: one entry for
        // the two successful loads.
        EXPECT_EQ(record.rescans, h.offers.params ? std::vector<uint32_t>{abi::kParamRescanValues}
                                                  : std::vector<uint32_t>{});
        // This has to be an ASSERT, since logs[0] is read right after it.
        ASSERT_EQ(record.logs.size(), h.offers.log ? 1u : 0u);
        if (h.offers.log) {
            EXPECT_EQ(record.logs[0].first, abi::kLogError);
            // Searching backwards from position 0 can match at the start alone, so this tests the
            // prefix and leaves the rest of the message free.
            EXPECT_EQ(record.logs[0].second.rfind("state not loaded", 0), 0u);
        }
#ifdef NDEBUG
        EXPECT_EQ(record.thread_checks, 0);  // only debug builds check
#else
        EXPECT_EQ(record.thread_checks > 0, h.offers.thread_check);
#endif
    }
}

// In a debug build a call on a thread CLAP does not promise for it stops the process.
TEST(ClapHostExtensionsDeathTest, ACallOnTheWrongThreadStopsADebugBuild) {
#ifdef NDEBUG
    GTEST_SKIP() << "release builds do not check threads";
#else
    // The threadsafe style runs the test binary afresh for the death statement instead of
    // continuing in a bare fork, which matters when the process may already have other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Bundle, host and instance are built inside the statement, so they exist in the child
    // process. No block is processed: the instance's own creation and teardown must be enough to
    // stop it. The empty pattern accepts whatever the child prints.
    EXPECT_DEATH(
        {
            LoadedBundle bundle;
            TestHost::Offers offers;
            offers.wrong_thread = true;
            TestHost host(offers);
            Instance instance(bundle, host.host());
        },
        "");
#endif
}

}  // namespace
}  // namespace daxen::testing
