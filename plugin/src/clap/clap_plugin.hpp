// One CLAP plug-in instance: the CLAP lifecycle and process calls over the plug-in object.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "beat_plugin.hpp"
#include "beat_titles.hpp"
#include "bounded_queue.hpp"
#include "clap/abi/entry.hpp"
#include "clap/abi/events.hpp"
#include "clap/abi/plugin.hpp"
#include "clap/abi/process.hpp"
#include "clap/abi/render.hpp"
#include "clap/host_services.hpp"
#include "process_context.hpp"

namespace daxen::clap {

class WindowSession;

// Threads, as the host drives them: construction, init, activation, state, render mode and
// destruction on the main thread; start/stop/process/reset on the audio thread. The
// parameters are atomics and may be set from either. A state load never touches the render
// loop's state: it asks the plug-in object to restart at the next block, on the audio thread.
class ClapPlugin {
  public:
    ClapPlugin(const clapabi::Host* host, const clapabi::PluginDescriptor* descriptor);
    ~ClapPlugin();
    ClapPlugin(const ClapPlugin&) = delete;
    ClapPlugin& operator=(const ClapPlugin&) = delete;

    // The record handed to the host; its plugin_data points back here.
    const clapabi::Plugin* record() const { return &record_; }
    // The instance behind a record, or null for a record that is not one of ours.
    static ClapPlugin* from(const clapabi::Plugin* plugin);

    // Main thread: looks up the host's extensions.
    void init();
    bool activate(double sample_rate, std::uint32_t max_frames);
    void deactivate() { active_.store(false, std::memory_order_release); }
    bool start_processing();
    void stop_processing() {}
    void reset() { plugin_.reset(); }
    clapabi::ProcessStatus process(const clapabi::Process& process);
    // Main thread, when the host calls back as asked: passes on the tail-changed notice.
    void on_main_thread();

    // Real time or offline; false for any other mode. Main thread.
    bool set_render_mode(clapabi::RenderMode mode);

    // Applies the parameter value and modulation events of a list; other events are ignored.
    void apply_param_events(const clapabi::InputEvents* events);

    // Restarts playback after a state load into an active instance: at the start of the next
    // block the gain smoothers of the loaded parameters jump to their new values, then
    // initialize and reset run. Never waits.
    void restart_after_load(std::span<const std::size_t> loaded);

    // The window, between the host's gui create and destroy. Main thread.
    bool open_window();
    void close_window();
    WindowSession* window() { return window_.get(); }
    // A gesture or value the window made, passed to the host by the next process or flush.
    // Main thread; never waits (an edit beyond the queue's room is dropped).
    void queue_gui_edit(std::uint16_t type, clapabi::Id param_id, double value);
    // Audio thread in process, main thread in flush.
    void send_gui_edits(const clapabi::OutputEvents* out);

    BeatParams& params() { return *plugin_.parameters(); }
    ViewFeed& view_feed() { return plugin_.view_feed(); }
    const BeatTitles& titles() const { return *titles_; }
    const HostServices& services() const { return services_; }
    bool active() const { return active_.load(std::memory_order_acquire); }
    // Whether a block has been processed yet (the tail turns infinite then).
    bool has_processed() const { return has_processed_.load(std::memory_order_acquire); }

  private:
    bool main_output(const clapabi::Process& process, AudioBus& mix);
    static void log_from_plugin(void* self, const char* line) noexcept;

    clapabi::Plugin record_;
    HostServices services_;
    std::shared_ptr<BeatTitles> titles_;  // written by the builds, read by the window
    BeatPlugin plugin_;

    // What the window made and the host has not been told yet: main thread to audio thread.
    struct GuiEdit {
        std::uint16_t type;
        clapabi::Id param_id;
        double value;
    };
    BoundedQueue<GuiEdit, 256> gui_edits_;
    std::unique_ptr<WindowSession> window_;  // main thread

    // Written on the main thread; process reads active_.
    std::atomic<bool> active_{false};
    double sample_rate_ = 44100.0;
    // Stand-in for a main output the host did not supply, sized at activation.
    std::vector<float> spare_left_;
    std::vector<float> spare_right_;
    std::array<float*, 2> spare_channels_{};

    // Set by the audio thread after the first block; the tail notice is owed to the host
    // until the main thread has passed it on.
    std::atomic<bool> has_processed_{false};
    std::atomic<bool> tail_notice_owed_{false};
};

}  // namespace daxen::clap
