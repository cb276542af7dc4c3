// The saved state through the bundle: the exact document, round trips, and refused or
// clamped documents from damaged or edited projects.
#include <gtest/gtest.h>

#include <string>

#include "clap_host.hpp"

namespace daxen::testing {
namespace {

// Parameters are set through host events or a loaded document, saved as a byte stream of an
// eight-byte length followed by JSON, and judged by the bytes of the next save or by the
// parameter's display text. Comparisons of saved states are exact, so key order, spacing and
// number format all count as part of the format. No test here activates its instance, so states
// move without any audio processing. The constant below is what an untouched instance saves, and
// it also serves as a known state to load between two others.
const std::string kDefaultDocument =
    R"({"version":"0.1.0","params":{"bass":{"f32":1.0},"beat":{"i32":1},"drums":{"f32":1.0},)"
    R"("music":{"f32":1.0},"sound":{"string":"soul"},"voice":{"f32":1.0}},"fields":{}})";

// GoogleTest builds a new fixture for each test, so a test starts from default parameters whatever
// ran before it.
class ClapStateTest : public ::testing::Test {
  protected:
    LoadedBundle bundle;
    // Must stay declared after the bundle: members are destroyed in reverse order, so the instance
    // goes before the library it came from.
    Instance instance{bundle};

    // Moves every parameter away from its default through host events.
    void change_everything() {
        EventList events;
        events.param(0, kSoundId, 5.0);
        // The host value counts from 0 while the text and the saved number count from 1, so 4321
        // is shown and stored as 4322.
        events.param(0, kBeatId, 4321.0);
        events.param(0, kDrumsId, 0.25);
        events.param(0, kBassId, 0.5);
        events.param(0, kMusicId, 0.123456);
        events.param(0, kVoiceId, 0.0);
        instance.params().flush(instance.plugin(), events.list(), nullptr);
    }
};

TEST_F(ClapStateTest, DefaultStateIsTheFixedDocumentBehindALittleEndianLength) {
    // The document has 164 characters, which is 0xa4, so the lowest length byte comes first and
    // seven zero bytes follow.
    const std::string stream = instance.save();
    EXPECT_EQ(stream, state_stream(kDefaultDocument));
    // The explicit size 8 keeps the zero bytes; built from the bare literal, the string would end
    // after its first byte.
    EXPECT_EQ(stream.substr(0, 8), std::string("\xa4\0\0\0\0\0\0\0", 8));
}

TEST_F(ClapStateTest, SaveLoadSaveGivesTheSameBytes) {
    change_everything();
    const std::string saved = instance.save();
    // Guards the round trip below: if the events had changed nothing, two default instances would
    // compare equal and prove nothing.
    EXPECT_NE(saved, state_stream(kDefaultDocument));

    Instance other(bundle);
    ASSERT_TRUE(other.load(saved));
    EXPECT_EQ(other.save(), saved);
    EXPECT_EQ(other.text(kSoundId, other.value(kSoundId)), "Industrial");
    EXPECT_EQ(other.text(kBeatId, other.value(kBeatId)), "4322");
    // The state holds a gain as f32 rather than the host's value, so the comparison allows for
    // rounding on the way through.
    EXPECT_NEAR(other.value(kMusicId), instance.value(kMusicId), 1e-6);
}

// Hosts may hand over the stream a byte at a time; the plug-in may be given a stream that
// takes only a few bytes per write.
TEST_F(ClapStateTest, PartialReadsAndWritesAreRetried) {
    change_everything();
    const std::string saved = instance.save();
    // Loading the defaults in between makes the next load do real work; without it the final
    // comparison would hold even if that load changed nothing.
    ASSERT_TRUE(instance.load(state_stream(kDefaultDocument), 1));
    EXPECT_EQ(instance.save(), state_stream(kDefaultDocument));
    ASSERT_TRUE(instance.load(saved, 3));
    EXPECT_EQ(instance.save(), saved);

    struct Trickle {
        std::string bytes;
        int calls = 0;
    } trickle;
    // A lambda without captures converts to the plain function pointer the stream needs, so the
    // collected bytes are reached through ctx.
    const abi::OutputStream stream{
        &trickle, [](const abi::OutputStream* s, const void* data, uint64_t size) -> int64_t {
            auto* t = static_cast<Trickle*>(s->ctx);
            ++t->calls;
            // Takes at most 5 bytes and reports how many, so the saver has to go on from the first
            // byte not taken. Even the 172-byte default stream would need 35 calls.
            const uint64_t n = size < 5 ? size : 5;
            t->bytes.append(static_cast<const char*>(data), n);
            return static_cast<int64_t>(n);
        }};
    const auto* state = instance.extension<abi::PluginState>("clap.state");
    ASSERT_TRUE(state->save(instance.plugin(), &stream));
    EXPECT_EQ(trickle.bytes, saved);
    EXPECT_GT(trickle.calls, 10);

    // A write that returns 0 makes no progress, so save has to give up and report failure instead
    // of retrying forever.
    const abi::OutputStream failing{
        nullptr, [](const abi::OutputStream*, const void*, uint64_t) -> int64_t { return 0; }};
    EXPECT_FALSE(state->save(instance.plugin(), &failing));
    EXPECT_FALSE(state->save(instance.plugin(), nullptr));
    EXPECT_FALSE(state->load(instance.plugin(), nullptr));
}

// Each of these fails the load and leaves every parameter as it was.
TEST_F(ClapStateTest, RefusedStreamsChangeNothing) {
    // Valid on its own and 41 bytes long. Many cases keep its beat of 7 next to the damage, so a
    // load that applied values before checking the whole document would be noticed.
    const std::string good = R"({"params":{"beat":{"i32":7}},"fields":{}})";
    std::string huge_prefix = state_stream(good);
    // Byte 3 of the little-endian length weighs 2^24, which adds 16 MiB to the true 41.
    huge_prefix[3] = '\x01';  // claims 16 MiB
    // Eight 0xff bytes give 2^64 - 1, a length that wraps around as soon as anything is added to
    // it.
    std::string longest_prefix(8, '\xff');
    const struct {
        const char* what;
        std::string stream;
    } cases[] = {
        {"empty stream", ""},
        {"short length", std::string("\x05\0\0", 3)},
        {"truncated document", state_stream(good).substr(0, 20)},
        {"length beyond the limit", huge_prefix},
        {"largest length", longest_prefix + good},
        {"syntax error", state_stream(R"({"params":{"beat":{"i32":7}},"fields":{})")},
        {"trailing garbage", state_stream(good + "x")},
        {"not an object", state_stream(R"([{"params":{},"fields":{}}])")},
        {"no params", state_stream(R"({"version":"0.1.0","fields":{}})")},
        {"no fields", state_stream(R"({"version":"0.1.0","params":{"beat":{"i32":7}}})")},
        {"params not an object", state_stream(R"({"params":[],"fields":{}})")},
        {"fields not texts", state_stream(R"({"params":{},"fields":{"a":1}})")},
        {"version not a text", state_stream(R"({"version":1,"params":{},"fields":{}})")},
        {"untagged value", state_stream(R"({"params":{"beat":7},"fields":{}})")},
        {"unknown tag", state_stream(R"({"params":{"beat":{"f64":7}},"fields":{}})")},
        {"two tags", state_stream(R"({"params":{"beat":{"i32":7,"f32":7}},"fields":{}})")},
        {"i32 holding a fraction", state_stream(R"({"params":{"beat":{"i32":7.5}},"fields":{}})")},
        {"f32 holding text", state_stream(R"({"params":{"drums":{"f32":"1"}},"fields":{}})")},
        {"string holding a number",
         state_stream(R"({"params":{"sound":{"string":3}},"fields":{}})")},
        {"bool holding a number", state_stream(R"({"params":{"x":{"bool":1}},"fields":{}})")},
        {"malformed value of an unknown id",
         state_stream(R"({"params":{"beat":{"i32":7},"x":{}},"fields":{}})")},
        {"non-UTF-8 text",
         state_stream("{\"params\":{\"sound\":{\"string\":\"c\xff\"}},\"fields\":{}}")},
        {"non-UTF-8 key", state_stream("{\"params\":{\"be\xc0\":{\"i32\":7}},\"fields\":{}}")},
    };
    EventList events;
    // Stored as beat 100, which is neither the default 1 nor the 7 in the cases, so both a reset
    // and a partly applied load would show.
    events.param(0, kBeatId, 99.0);
    instance.params().flush(instance.plugin(), events.list(), nullptr);
    const std::string before = instance.save();
    for (const auto& c : cases) {
        EXPECT_FALSE(instance.load(c.stream)) << c.what;
        EXPECT_EQ(instance.save(), before) << c.what;
    }
}

// Well-formed documents: what fits is taken (clamped into range), what does not is skipped.
TEST_F(ClapStateTest, AcceptedDocumentsSetOnlyWhatFits) {
    // Out-of-range numbers are clamped: 2^64 - 1 must give 9999, where a wrap to -1 would give 1.
    // As f32, 1e300 overflows and still ends at 6.0 dB, and 1e-300 underflows to silence. A wrong
    // tag, a null or an unknown name leaves the default, as does "Cold 808", because a sound is
    // stored by its key "cold" and not by its label.
    const struct {
        const char* document;
        abi::Id id;
        const char* text;  // the parameter's text afterwards
    } cases[] = {
        {R"({"params":{"beat":{"i32":42}},"fields":{}})", kBeatId, "42"},
        {R"({"params":{"beat":{"i32":0}},"fields":{}})", kBeatId, "1"},
        {R"({"params":{"beat":{"i32":10000000}},"fields":{}})", kBeatId, "9999"},
        {R"({"params":{"beat":{"i32":-9223372036854775808}},"fields":{}})", kBeatId, "1"},
        {R"({"params":{"beat":{"i32":18446744073709551615}},"fields":{}})", kBeatId, "9999"},
        {R"({"params":{"sound":{"i32":3}},"fields":{}})", kSoundId, "Cold 808"},
        {R"({"params":{"sound":{"string":"cold"}},"fields":{}})", kSoundId, "Cold 808"},
        {R"({"params":{"sound":{"i32":99}},"fields":{}})", kSoundId, "Gospel"},
        {R"({"params":{"sound":{"string":"Cold 808"}},"fields":{}})", kSoundId, "Soul School"},
        {R"({"params":{"drums":{"f32":0.5011872}},"fields":{}})", kDrumsId, "-6.0 dB"},
        {R"({"params":{"drums":{"f32":1e30}},"fields":{}})", kDrumsId, "6.0 dB"},
        {R"({"params":{"drums":{"f32":1e300}},"fields":{}})", kDrumsId, "6.0 dB"},
        {R"({"params":{"drums":{"f32":1e-300}},"fields":{}})", kDrumsId, "-inf dB"},
        {R"({"params":{"drums":{"f32":1}},"fields":{}})", kDrumsId, "0.0 dB"},
        {R"({"params":{"drums":{"f32":-3}},"fields":{}})", kDrumsId, "-inf dB"},
        {R"({"params":{"drums":{"f32":null}},"fields":{}})", kDrumsId, "0.0 dB"},
        {R"({"params":{"drums":{"i32":1}},"fields":{}})", kDrumsId, "0.0 dB"},
        {R"({"params":{"beat":{"f32":5.0}},"fields":{}})", kBeatId, "1"},
        {R"({"params":{"beat":{"string":"5"}},"fields":{}})", kBeatId, "1"},
        {R"({"params":{"tempo":{"i32":5}},"fields":{}})", kBeatId, "1"},
        {R"({"params":{},"fields":{"note":"kept nowhere"},"extra":[1,{}]})", kBeatId, "1"},
        {R"({"fields":{},"params":{"beat":{"i32":8}}})", kBeatId, "8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.document);
        // A new instance for each case, so a skipped value shows up as the default and not as a
        // leftover of the case before.
        Instance fresh(bundle);
        ASSERT_TRUE(fresh.load_document(c.document));
        EXPECT_EQ(fresh.text(c.id, fresh.value(c.id)), c.text);
        // Whatever was loaded, the state saved afterwards is a clean document again.
        const std::string document = fresh.document();
        // JSON has no infinity or NaN, and some writers put null in their place, so this catches a
        // non-finite gain that reached the state.
        EXPECT_EQ(document.find("null"), std::string::npos);
        EXPECT_TRUE(fresh.load_document(document));
        EXPECT_EQ(fresh.document(), document);
    }
}

TEST_F(ClapStateTest, AStateOnlyChangesTheParametersItNames) {
    change_everything();
    const std::string before = instance.document();
    ASSERT_TRUE(instance.load_document(R"({"params":{"beat":{"i32":42}},"fields":{}})"));
    std::string expected = before;
    // Only the digits of the beat are swapped, so the other five parameters must come back byte
    // for byte.
    expected.replace(expected.find("4322"), 4, "42");
    EXPECT_EQ(instance.document(), expected);
}

}  // namespace
}  // namespace daxen::testing
