// Fuzz target: one CLAP instance driven through the bundle's entry by a script the input
// spells out: process calls with arbitrary event lists, transports, block sizes and port
// layouts, parameter flushes, resets, re-activations and state loads. Every sample written
// stays finite, and a process call on an active instance with a main output never fails.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "clap_host.hpp"
#include "fuzz_check.hpp"

namespace {

namespace abi = daxen::clapabi;
using daxen::testing::EventList;
using daxen::testing::Instance;
using daxen::testing::LoadedBundle;

// Turns the fuzz input into a sequence of host actions on one plug-in instance that lives as long
// as the process. Each step takes an opcode byte from Script, then whatever operands that action
// needs, until the bytes run out or 64 steps are done. The helpers build the events, output ports
// and transport for a process call, whose output is then scanned. Parameters, sample rate and
// activation carry over from one input to the next.
constexpr std::uint32_t kMaxFrames = 2048;
// add_events picks from this table with % 6, so that divisor must follow its length.
constexpr abi::Id kIds[] = {daxen::testing::kSoundId, daxen::testing::kBeatId,
                            daxen::testing::kDrumsId, daxen::testing::kBassId,
                            daxen::testing::kMusicId, daxen::testing::kVoiceId};

// Reads the script; past its end every read gives zeros.
class Script {
  public:
    Script(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    // take() can move at_ beyond size_, hence >= and not ==.
    bool done() const { return at_ >= size_; }
    template <class T>
    T take() {
        T value{};
        // The inner min keeps the subtraction from wrapping once at_ has passed the end. With 2
        // bytes left, an 8-byte read copies 2 and leaves the rest of value zero.
        const std::size_t n = std::min(sizeof value, size_ - std::min(at_, size_));
        std::memcpy(&value, data_ + at_, n);
        // Advances by the full size even after a short read, so done() then turns true and the
        // script ends.
        at_ += sizeof value;
        return value;
    }
    std::string bytes(std::size_t n) {
        // Unlike take(), this shortens the result instead of padding it, and moves on only by what
        // it returned.
        n = std::min(n, size_ - std::min(at_, size_));
        std::string s(reinterpret_cast<const char*>(data_ + at_), n);
        at_ += n;
        return s;
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// A host value the script picks: usually in range, sometimes far outside or not finite.
double host_value(Script& script) {
    const auto pick = script.take<std::uint8_t>();
    switch (pick % 8) {
        case 0:
            return std::nan("");
        case 1:
            return INFINITY;
        case 2:
            return -1e300;
        case 3:
            return script.take<double>();
        default:
            // Half of the picks land here and give 0 to about 1024 in steps of 1/64; 6400 becomes
            // 100.
            return static_cast<double>(script.take<std::uint16_t>()) / 64.0;
    }
}

void add_events(Script& script, EventList& events) {
    const unsigned count = script.take<std::uint8_t>() % 40;
    for (unsigned i = 0; i < count; ++i) {
        const auto kind = script.take<std::uint8_t>();
        // Times reach 65535 while a block has at most 2048 frames, and they are not sorted, so
        // events may lie beyond the block or run backwards.
        const std::uint32_t time = script.take<std::uint16_t>();
        switch (kind % 5) {
            case 0:
            case 1:
                // kind % 5 chose this branch, while kind % 4 chooses the note event type; kind 5
                // arrives here as type 1. Keys run from -128 to 127, so negative ones occur.
                events.note(static_cast<std::uint16_t>(kind % 4), time,
                            static_cast<std::int16_t>(script.take<std::int8_t>()),
                            host_value(script));
                break;
            case 2:
                events.midi(time, script.take<std::uint8_t>(), script.take<std::uint8_t>(),
                            script.take<std::uint8_t>());
                break;
            default:
                events.param(time, kIds[script.take<std::uint8_t>() % 6], host_value(script));
                break;
        }
    }
}

// buffers point into pointers, and pointers into samples. No vector may be resized once make_ports
// has linked them, and a copied Ports would still point into its source.
struct Ports {
    std::vector<std::vector<float>> samples;
    std::vector<float*> pointers;
    std::vector<abi::AudioBuffer> buffers;
};

// Up to five ports of 0..3 channels, some channel pointers null, filled with a marker.
Ports make_ports(Script& script, std::uint32_t frames) {
    Ports ports;
    const unsigned count = script.take<std::uint8_t>() % 6;
    std::vector<unsigned> channels(count);
    unsigned total = 0;
    for (auto& c : channels) total += (c = script.take<std::uint8_t>() % 4);
    // At least one sample is allocated, so a channel has real storage even when frames is 0. The
    // marker is finite, so a channel left unwritten passes the later scan.
    ports.samples.assign(total, std::vector<float>(std::max(frames, 1u), 0.25f));
    ports.pointers.resize(total + 1);
    const auto nulls = script.take<std::uint8_t>();
    for (unsigned i = 0; i < total; ++i) {
        // i counts channels across all ports. Only 2, 5, 8, 11 and 14 can become null, each when
        // bit i % 8 of nulls is set; 0x24 drops 2 and 5 where they exist.
        ports.pointers[i] =
            (nulls >> (i % 8) & 1) != 0 && i % 3 == 2 ? nullptr : ports.samples[i].data();
    }
    unsigned at = 0;
    for (unsigned p = 0; p < count; ++p) {
        ports.buffers.push_back(
            {channels[p] > 0 ? &ports.pointers[at] : nullptr, nullptr, channels[p], 0, 0});
        at += channels[p];
    }
    return ports;
}

abi::EventTransport make_transport(Script& script) {
    abi::EventTransport t{};
    t.header = {sizeof t, 0, abi::kCoreEventSpaceId, abi::kEventTransport, 0};
    t.flags = script.take<std::uint8_t>();
    t.song_pos_beats = script.take<std::int64_t>();
    t.song_pos_seconds = script.take<std::int64_t>();
    // Ordinary picks reach about 4096 BPM; NaN, infinite and hugely negative tempos pass through
    // as well.
    t.tempo = host_value(script) * 4.0;
    t.tsig_num = 4;
    t.tsig_denom = 4;
    return t;
}

// Member order matters: the bundle is loaded before the instance made from it and destroyed after
// it.
struct Host {
    LoadedBundle bundle;
    std::unique_ptr<Instance> instance = std::make_unique<Instance>(bundle);
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Host host;
    Instance& instance = *host.instance;
    static bool active = instance.activate(48000.0, kMaxFrames);
    Script script(data, size);
    for (int step = 0; step < 64 && !script.done(); ++step) {
        switch (script.take<std::uint8_t>() % 8) {
            case 0:
            case 1:
            case 2: {
                // The + 1 lets a block have exactly kMaxFrames frames, the limit given to
                // activate(). Empty blocks occur too.
                const std::uint32_t frames = script.take<std::uint16_t>() % (kMaxFrames + 1);
                Ports ports = make_ports(script, frames);
                EventList events;
                add_events(script, events);
                const auto with_transport = script.take<std::uint8_t>() % 2 == 0;
                // Read even when it isn't passed on, so the bytes that follow keep their meaning
                // whichever way with_transport falls.
                const abi::EventTransport transport = make_transport(script);
                abi::Process process{};
                process.frames_count = frames;
                process.transport = with_transport ? &transport : nullptr;
                process.audio_outputs = ports.buffers.empty() ? nullptr : ports.buffers.data();
                process.audio_outputs_count = static_cast<std::uint32_t>(ports.buffers.size());
                process.in_events = events.list();
                const auto status = instance.plugin()->process(instance.plugin(), &process);
                if (active) DAXEN_FUZZ_CHECK(status != abi::kProcessError);
                for (unsigned i = 0; i < ports.samples.size(); ++i) {
                    // A null channel has no output to look at; its samples vector was never handed
                    // to the plug-in.
                    if (ports.pointers[i] == nullptr) continue;
                    for (std::uint32_t f = 0; f < frames; ++f) {
                        DAXEN_FUZZ_CHECK(std::isfinite(ports.samples[i][f]));
                    }
                }
                break;
            }
            case 3: {
                EventList events;
                add_events(script, events);
                instance.params().flush(instance.plugin(), events.list(), nullptr);
                break;
            }
            case 4:
                instance.plugin()->reset(instance.plugin());
                break;
            case 5: {
                static constexpr double kRates[] = {44100.0, 48000.0, 96000.0, 22050.0};
                // CLAP requires an active plug-in to be deactivated before it is activated again.
                // The frame limit stays the same, so the block sizes chosen above remain valid.
                instance.deactivate();
                active = instance.activate(kRates[script.take<std::uint8_t>() % 4], kMaxFrames);
                DAXEN_FUZZ_CHECK(active);
                break;
            }
            case 6: {
                const std::string document = script.bytes(script.take<std::uint8_t>());
                const std::string before = instance.save();
                // A refused document must leave the state as it was, so the two saves are
                // compared. The length byte limits documents to 255 bytes.
                if (!instance.load_document(document)) {
                    DAXEN_FUZZ_CHECK(instance.save() == before);
                }
                break;
            }
            default:
                // Values must be finite even after events that carried NaN or infinity.
                for (const abi::Id id : kIds) {
                    const double value = instance.value(id);
                    DAXEN_FUZZ_CHECK(std::isfinite(value));
                }
                break;
        }
    }
    return 0;
}
