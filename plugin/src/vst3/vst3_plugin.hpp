// One VST3 instance: component, audio processor and edit controller in a single object over
// the plug-in object.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "beat_plugin.hpp"
#include "beat_titles.hpp"
#include "process_context.hpp"
#include "vst3/abi/audio_processor.hpp"
#include "vst3/abi/component.hpp"
#include "vst3/abi/edit_controller.hpp"

namespace daxen::vst3 {

class Vst3Plugin;

// What the host holds: a pointer to one of these. The table comes first, as the interface
// requires; the owner pointer lets each method find the instance.
struct Face {
    const void* vtbl;
    Vst3Plugin* owner;
};

// Threads, as hosts drive them: creation, initialize, bus and setup calls, activation, the
// controller and state on host threads; process (and often set_processing) on the audio
// thread. A state load may come from another thread while processing: it sets the atomic
// parameters and asks the plug-in object for a restart, which the audio thread performs.
// process takes no lock. The reference count is atomic; the object deletes itself when it
// reaches 0.
class Vst3Plugin {
  public:
    Vst3Plugin();
    ~Vst3Plugin();
    Vst3Plugin(const Vst3Plugin&) = delete;
    Vst3Plugin& operator=(const Vst3Plugin&) = delete;

    // Every face of the instance shares one reference count.
    vst3abi::tresult query(const char* iid, void** obj);
    std::uint32_t add_ref() { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
    std::uint32_t release();

    // The face hosts get for creation by class id.
    void* component() { return &component_face_; }

    // Life cycle.
    vst3abi::tresult initialize();
    vst3abi::tresult terminate();
    vst3abi::tresult setup_processing(const vst3abi::ProcessSetup& setup);
    vst3abi::tresult set_active(bool state);
    vst3abi::tresult set_processing(bool state);
    vst3abi::tresult process(vst3abi::ProcessData& data);
    bool active() const { return active_.load(std::memory_order_acquire); }
    std::uint32_t tail_samples() const;

    // Buses: one event input, five stereo outputs. Activation is recorded; every output is
    // rendered where the host supplies buffers.
    vst3abi::tresult activate_bus(vst3abi::MediaType type, vst3abi::BusDirection direction,
                                  std::int32_t index, bool state);

    // State: the same length-prefixed document as the other formats. A load that fails
    // changes nothing; one that succeeds restarts playback when active and tells the host.
    vst3abi::tresult save_state(vst3abi::IBStream* stream);
    vst3abi::tresult load_state(vst3abi::IBStream* stream, bool restart);

    // Controller side.
    void set_handler(vst3abi::IComponentHandler* handler);
    // The host's handler with a reference added for the caller, or null.
    vst3abi::IComponentHandler* acquire_handler();
    BeatParams& params() { return *plugin_.parameters(); }

    // What a window reads.
    ViewFeed& view_feed() { return plugin_.view_feed(); }
    const BeatTitles& titles() const { return *titles_; }

  private:
    void apply_param_changes(vst3abi::IParameterChanges* changes);
    void notify_values_changed();
    bool main_output(const vst3abi::ProcessData& data, std::uint32_t frames, AudioBus& mix);

    Face component_face_;
    Face processor_face_;
    Face controller_face_;
    Face requirements_face_;
    std::atomic<std::uint32_t> refs_{1};

    std::shared_ptr<BeatTitles> titles_;  // written by the builds, read by a window
    BeatPlugin plugin_;

    // Host threads.
    vst3abi::ProcessSetup setup_{vst3abi::kRealtime, vst3abi::kSample32, 1024, 44100.0};
    double active_rate_ = 44100.0;
    std::array<bool, 6> bus_active_{};  // outputs 0..4, then the event input
    bool offline_setup_ = false;        // the host set up offline processing
    std::vector<float> spare_left_;
    std::vector<float> spare_right_;
    std::array<float*, 2> spare_channels_{};
    std::atomic<bool> active_{false};

    // Guarded by handler_lock_ (never taken by process).
    std::mutex handler_lock_;
    vst3abi::IComponentHandler* handler_ = nullptr;

    // Audio thread.
    std::atomic<bool> has_processed_{false};
};

// Matches a 16-byte id passed by a host against a known one; false for null.
bool same_uid(const char* id, const vst3abi::Uid& known);

}  // namespace daxen::vst3
