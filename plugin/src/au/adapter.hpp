// One music-device instance: the CLAP plug-in of this executable seen through the Audio Unit
// side's properties, parameters, MIDI calls and render cycle.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "au/au_types.hpp"
#include "au/event_queue.hpp"
#include "clap/abi/audio_ports.hpp"
#include "clap/abi/latency.hpp"
#include "clap/abi/params.hpp"
#include "clap/abi/plugin.hpp"
#include "clap/abi/process.hpp"
#include "clap/abi/render.hpp"
#include "clap/abi/state.hpp"
#include "clap/abi/tail.hpp"

namespace daxen::au {

// Threads: the host's main thread constructs, initialises, uninitialises, resets, reads and
// writes properties and runs idle(); the render thread calls render(); MIDI calls and
// set_parameter may come from any thread. Fields are owned by the main thread unless marked.
class Adapter {
  public:
    static constexpr uint32_t kOutputElements = 5;

    // Creates and initialises a plug-in from `entry` (the initialised entry record found in
    // the file at `entry_path`); on failure status() is kErrFailedInitialization, an "[ERROR]"
    // line has gone to standard output, and every other call reports kErrUninitialized.
    Adapter(const ComponentDescription& description, const clapabi::PluginEntry* entry,
            const std::string& entry_path, std::string clap_name, const std::string& clap_id,
            uint32_t clap_index);
    ~Adapter();
    Adapter(const Adapter&) = delete;
    Adapter& operator=(const Adapter&) = delete;

    Status status() const { return status_; }

    // The queue of host events, for tests that need to hold its flag from another thread.
    EventQueue& event_queue() { return events_; }

    Status initialize();
    Status uninitialize();
    Status reset();

    Status get_property_info(uint32_t id, Scope scope, uint32_t element, uint32_t* size,
                             bool* writable);
    Status get_property(uint32_t id, Scope scope, uint32_t element, void* data, uint32_t* size);
    Status set_property(uint32_t id, Scope scope, uint32_t element, const void* data,
                        uint32_t size);
    Status add_property_listener(uint32_t id, PropertyListener listener, void* user_data);
    void set_instance_handle(void* handle) { instance_handle_ = handle; }
    Status get_parameter(uint32_t id, Scope scope, uint32_t element, float* value);
    Status set_parameter(uint32_t id, Scope scope, uint32_t element, float value, uint32_t offset);

    // Render thread.
    Status render(uint32_t* action_flags, const TimeStamp& time, uint32_t element, uint32_t frames,
                  AudioBufferList* buffers) noexcept;

    // Any thread.
    Status midi_event(uint32_t status, uint32_t data1, uint32_t data2, uint32_t offset);
    Status midi_event_list(uint32_t offset, const MidiEventList& list);
    Status sysex(const uint8_t* data, uint32_t length);
    Status start_note(uint32_t instrument, uint32_t group, uint32_t* note_instance, uint32_t offset,
                      const NoteParams& params);
    Status stop_note(uint32_t group, uint32_t note_instance, uint32_t offset);

    // Main thread, from the host layer's idle timer: flushes parameter changes to the plug-in
    // once no audio has been rendered for kFlushQuiet, and runs the plug-in's main-thread
    // callback when it asked for one.
    void idle();
    static constexpr std::chrono::milliseconds kFlushQuiet{50};

  private:
    struct Parameter {
        clapabi::Id id;
        ParameterInfo info;
        float value;  // what the host set last, any thread (guarded by params_mutex_)
    };
    struct NoteSlot {
        uint32_t instance;
        int16_t channel;
        int16_t key;
    };

    bool create_plugin(const std::string& path, const std::string& clap_id, uint32_t clap_index);
    void set_up_parameters();
    ParameterInfo make_info(const clapabi::ParamInfo& info) const;
    Parameter* find_parameter(clapabi::Id id);
    Status save_class_info(PlistDict& out);
    Status restore_class_info(const PlistDict& in);
    void reread_parameter_values();
    bool active() const { return active_.load(std::memory_order_acquire); }
    void queue_event(const ClapEvent& event);
    void run_cycle(uint32_t frames, bool silent) noexcept;
    std::string element_name(uint32_t element) const;
    void announce(uint32_t id, Scope scope, uint32_t element);
    void flush_parameters();
    void tell_render_mode();

    static const void* host_get_extension(const clapabi::Host* host, const char* id);
    static void host_request_restart(const clapabi::Host* host);
    static void host_request_process(const clapabi::Host* host);
    static void host_request_callback(const clapabi::Host* host);

    Status status_ = kErrFailedInitialization;
    ComponentDescription description_;
    std::string clap_name_;
    std::string host_name_;
    clapabi::Host host_{};
    const clapabi::PluginEntry* entry_ = nullptr;
    const clapabi::Plugin* plugin_ = nullptr;
    const clapabi::PluginParams* params_ext_ = nullptr;
    const clapabi::PluginState* state_ext_ = nullptr;
    const clapabi::PluginLatency* latency_ext_ = nullptr;
    const clapabi::PluginTail* tail_ext_ = nullptr;
    const clapabi::PluginAudioPorts* ports_ext_ = nullptr;
    const clapabi::PluginRender* render_ext_ = nullptr;

    std::mutex params_mutex_;  // guards parameters_' values and flush_queue_
    std::vector<Parameter> parameters_;
    std::vector<ClapEvent> flush_queue_;

    std::string preset_name_ = "Untitled";
    int32_t preset_number_ = -1;
    double sample_rate_ = 44100.0;
    uint32_t max_frames_ = 1156;
    bool offline_ = false;
    HostCallbacks callbacks_{};
    struct Listener {
        uint32_t id;
        PropertyListener listener;
        void* user_data;
    };
    std::vector<Listener> listeners_;
    void* instance_handle_ = nullptr;
    std::atomic<bool> active_{false};
    std::atomic<bool> callback_requested_{false};

    EventQueue events_;  // any thread, behind its own flag
    std::mutex notes_mutex_;
    std::vector<NoteSlot> notes_;  // started notes by instance id
    uint32_t next_note_instance_ = 1;

    // Render thread, while active; sized by initialize().
    std::array<std::vector<float>, kOutputElements * 2> outputs_;
    std::array<float*, kOutputElements * 2> output_pointers_{};
    std::array<clapabi::AudioBuffer, kOutputElements> clap_outputs_{};
    double cycle_time_ = -1.0;  // host sample time of the block held in outputs_
    bool cycle_silent_ = true;
    int64_t steady_time_ = 0;
    std::atomic<int64_t> last_render_ns_{0};
};

}  // namespace daxen::au
