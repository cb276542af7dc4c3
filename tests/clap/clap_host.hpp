// A minimal headless CLAP host for the tests: loads the bundle through clap_entry alone and
// drives one instance with memory streams, event lists and output buffers.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "clap/abi/audio_ports.hpp"
#include "clap/abi/audio_ports_config.hpp"
#include "clap/abi/entry.hpp"
#include "clap/abi/events.hpp"
#include "clap/abi/latency.hpp"
#include "clap/abi/log.hpp"
#include "clap/abi/note_ports.hpp"
#include "clap/abi/params.hpp"
#include "clap/abi/plugin.hpp"
#include "clap/abi/process.hpp"
#include "clap/abi/render.hpp"
#include "clap/abi/state.hpp"
#include "clap/abi/tail.hpp"
#include "clap/abi/thread_check.hpp"

namespace daxen::testing {

namespace abi = daxen::clapabi;

// Whether dlclose may unload the library. Many hosts keep a plug-in library loaded for the
// rest of the process; a library that has built a beat must be kept, as the process-wide
// sample bank lives until the process ends.
enum class Unloading { kept_loaded, unloaded_when_closed };

// The bundle the build produced, opened with dlopen; closed again (after deinit) on
// destruction, which only works when the library left no thread of its own behind.
class LoadedBundle {
  public:
    explicit LoadedBundle(Unloading unloading = Unloading::kept_loaded,
                          const std::string& path = DAXEN_CLAP_BUNDLE);
    ~LoadedBundle();
    LoadedBundle(const LoadedBundle&) = delete;
    LoadedBundle& operator=(const LoadedBundle&) = delete;

    const abi::PluginEntry& entry() const { return *entry_; }
    const abi::PluginFactory& factory() const { return *factory_; }
    const abi::PluginDescriptor& descriptor() const;

  private:
    void* handle_ = nullptr;
    const abi::PluginEntry* entry_ = nullptr;
    const abi::PluginFactory* factory_ = nullptr;
};

// A host record that offers no extensions at all.
const abi::Host* bare_host();

// A host that offers the extensions a test chooses (log, thread check, tail and parameter
// notices) and records what the plug-in does with them. Its thread check answers yes to
// both questions, as if every call came on the right thread, or, with `wrong_thread`, no.
class TestHost {
  public:
    struct Offers {
        bool log = true;
        bool thread_check = true;
        bool tail = true;
        bool params = true;
        bool wrong_thread = false;
    };
    explicit TestHost(Offers offers);
    TestHost(const TestHost&) = delete;
    TestHost& operator=(const TestHost&) = delete;

    const abi::Host* host() const { return &host_; }
    const Offers& offers() const { return offers_; }

    // What the plug-in did; any thread may add to it.
    struct Record {
        std::vector<std::pair<int32_t, std::string>> logs;  // severity, message
        int tail_changes = 0;
        std::vector<uint32_t> rescans;  // flags of each rescan
        int callbacks_requested = 0;
        int thread_checks = 0;
    };
    Record record() const;

  private:
    static const void* get_extension(const abi::Host* host, const char* id);
    static TestHost& self(const abi::Host* host);

    Offers offers_;
    abi::Host host_{};
    mutable std::mutex mutex_;
    Record record_;  // guarded by mutex_
};

// Event list built by the test; events are copied in and kept in order.
class EventList {
  public:
    void note(uint16_t type, uint32_t time, int16_t key, double velocity = 1.0);
    void midi(uint32_t time, uint8_t status, uint8_t data1, uint8_t data2);
    void param(uint32_t time, abi::Id id, double value);
    void modulation(uint32_t time, abi::Id id, double amount, int32_t note_id = -1);
    void clear() { storage_.clear(); }
    const abi::InputEvents* list();

  private:
    std::vector<std::vector<unsigned char>> storage_;
    std::vector<const abi::EventHeader*> headers_;
    abi::InputEvents list_{};
};

// Five stereo outputs of `frames` samples; `stem_ports` of the four stems are connected.
struct Outputs {
    explicit Outputs(uint32_t frames, uint32_t stem_ports = 4, float fill = 0.5f);
    std::vector<std::vector<float>> samples;  // port * 2 + channel
    std::vector<float*> pointers;
    std::vector<abi::AudioBuffer> buffers;
    float at(uint32_t port, uint32_t channel, uint32_t frame) const {
        return samples[port * 2 + channel][frame];
    }
};

// The transport of a playing host at a sample position, given in seconds.
abi::EventTransport playing_transport(int64_t sample_position, double sample_rate,
                                      double tempo = 120.0);

// One plug-in instance created through the factory.
class Instance {
  public:
    explicit Instance(const LoadedBundle& bundle, const abi::Host* host = bare_host());
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    const abi::Plugin* plugin() const { return plugin_; }
    template <class Ext>
    const Ext* extension(const char* id) const {
        return static_cast<const Ext*>(plugin_->get_extension(plugin_, id));
    }
    const abi::PluginParams& params() const { return *params_; }

    bool activate(double sample_rate = 44100.0, uint32_t max_frames = 4096);
    void deactivate();

    // One process call; a null transport means the host reports none.
    abi::ProcessStatus process(Outputs& outputs, uint32_t frames, EventList* events = nullptr,
                               const abi::EventTransport* transport = nullptr);

    double value(abi::Id id) const;
    std::string text(abi::Id id, double value) const;

    // The saved stream (8-byte length + document) and the document alone.
    std::string save() const;
    std::string document() const { return save().substr(8); }
    // Loads a stream; the stream returns at most `chunk` bytes per read.
    bool load(const std::string& stream, uint64_t chunk = UINT64_MAX) const;
    bool load_document(const std::string& document) const;

  private:
    const abi::Plugin* plugin_ = nullptr;
    const abi::PluginParams* params_ = nullptr;
    const abi::PluginState* state_ = nullptr;
    bool active_ = false;
    bool processing_ = false;
};

// The 8-byte little-endian length prefix followed by the document.
std::string state_stream(const std::string& document);

// Numeric ids of the parameters, in listing order.
inline constexpr abi::Id kSoundId = 109627663;
inline constexpr abi::Id kBeatId = 3019702;
inline constexpr abi::Id kDrumsId = 95864205;
inline constexpr abi::Id kBassId = 3016415;
inline constexpr abi::Id kMusicId = 104263205;
inline constexpr abi::Id kVoiceId = 112386354;

}  // namespace daxen::testing
