// One CLAP plug-in instance: the CLAP lifecycle and process calls over the plug-in object.
#include "clap/clap_plugin.hpp"

#include <algorithm>

#include "clap/clap_events.hpp"
#include "clap/extensions.hpp"
#include "clap/guard.hpp"
#include "clap/window_session.hpp"
#include "host/library_lifetime.hpp"
#include "host/param_mapping.hpp"
#include "host/sample_rate.hpp"

#if DAXEN_CLAP_WITH_ENGINE
#include "engine_build.hpp"
#endif

namespace daxen::clap {
namespace {

// Activation sizes the stand-in main output; a host asking for more than this per block is
// not believed.
constexpr std::uint32_t kMaxBlockFrames = 1u << 20;

// The engine build, leaving each beat's title where a window can find it.
BuildFunction beat_builder(const std::shared_ptr<BeatTitles>& titles) {
#if DAXEN_CLAP_WITH_ENGINE
    // The build writes into the same BeatTitles object that titles() shows to the window, so both
    // must be given this one shared pointer.
    return titled_engine_build(titles);
#else
    (void)titles;
    // Without the engine there is nothing to build with, so the function returned is empty.
    return {};
#endif
}

bool plugin_init(const clapabi::Plugin* plugin) {
    return guarded(plugin, {Thread::main, "init"}, false, [](ClapPlugin& self) {
        self.init();
        return true;
    });
}

void plugin_destroy(const clapabi::Plugin* plugin) {
    // The record lives inside the instance, so the host's plug-in pointer dangles once this
    // returns.
    guarded_void(plugin, {Thread::main, "destroy"}, [](ClapPlugin& self) { delete &self; });
}

// The minimum frame count is left unnamed because only the maximum matters: it sizes the spare
// buffers.
bool plugin_activate(const clapabi::Plugin* plugin, double sample_rate, uint32_t,
                     uint32_t max_frames) {
    return guarded(plugin, {Thread::main, "activate"}, false,
                   [&](ClapPlugin& self) { return self.activate(sample_rate, max_frames); });
}

void plugin_deactivate(const clapabi::Plugin* plugin) {
    guarded_void(plugin, {Thread::main, "deactivate"}, [](ClapPlugin& self) { self.deactivate(); });
}

bool plugin_start_processing(const clapabi::Plugin* plugin) {
    return guarded(plugin, {Thread::audio, "start_processing"}, false,
                   [](ClapPlugin& self) { return self.start_processing(); });
}

void plugin_stop_processing(const clapabi::Plugin* plugin) {
    guarded_void(plugin, {Thread::audio, "stop_processing"},
                 [](ClapPlugin& self) { self.stop_processing(); });
}

void plugin_reset(const clapabi::Plugin* plugin) {
    guarded_void(plugin, {Thread::audio, "reset"}, [](ClapPlugin& self) { self.reset(); });
}

clapabi::ProcessStatus plugin_process(const clapabi::Plugin* plugin,
                                      const clapabi::Process* process) {
    return guarded(plugin, {Thread::audio, "process"}, clapabi::kProcessError,
                   [process](ClapPlugin& self) {
                       // A null process record is answered here, since self.process takes a
                       // reference and could not test for it.
                       return process == nullptr ? clapabi::kProcessError : self.process(*process);
                   });
}

const void* plugin_get_extension(const clapabi::Plugin* plugin, const char* id) {
    // Any thread: no check.
    try {
        // The id is looked up only for a record that proves to be one of ours; the extension found
        // does not depend on which instance asks.
        return ClapPlugin::from(plugin) != nullptr ? find_extension(id) : nullptr;
    } catch (...) {
        // An exception must not cross into the host's C code, so it becomes "not supported".
        return static_cast<const void*>(nullptr);
    }
}

void plugin_on_main_thread(const clapabi::Plugin* plugin) {
    guarded_void(plugin, {Thread::main, "on_main_thread"},
                 [](ClapPlugin& self) { self.on_main_thread(); });
}

// A stem output the plug-in may write: at least two channels with storage. Anything else
// reaches the plug-in as a bus with no channels.
AudioBus usable_bus(const clapabi::AudioBuffer& buffer) {
    // The channel count is tested before the pointers, as a mono buffer has no data32[1] to read.
    // A buffer with only 64-bit samples has a null data32 and is refused too.
    if (buffer.data32 == nullptr || buffer.channel_count < 2 || buffer.data32[0] == nullptr ||
        buffer.data32[1] == nullptr) {
        return {};
    }
    return AudioBus{buffer.data32, buffer.channel_count};
}

// Silences the channels from `first` on.
void clear(const clapabi::AudioBuffer& buffer, std::uint32_t frames, std::uint32_t first = 0) {
    if (buffer.data32 == nullptr) return;
    for (std::uint32_t c = first; c < buffer.channel_count; ++c) {
        if (buffer.data32[c] != nullptr) std::fill_n(buffer.data32[c], frames, 0.0f);
    }
}

}  // namespace

// Members are built in the order the class declares them, which this list relies on: titles_ must
// exist before beat_builder(titles_) runs for plugin_. services_ also comes before plugin_ and so
// is destroyed after it, which keeps the log sink's target alive for as long as plugin_ exists.
ClapPlugin::ClapPlugin(const clapabi::Host* host, const clapabi::PluginDescriptor* descriptor)
    : record_{descriptor,
              this,
              plugin_init,
              plugin_destroy,
              plugin_activate,
              plugin_deactivate,
              plugin_start_processing,
              plugin_stop_processing,
              plugin_reset,
              plugin_process,
              plugin_get_extension,
              plugin_on_main_thread},
      services_(host),
      titles_(std::make_shared<BeatTitles>()),
      plugin_(beat_builder(titles_)) {
    plugin_.set_log(LogSink{&ClapPlugin::log_from_plugin, this});
    host::instance_created();
}

void ClapPlugin::log_from_plugin(void* self, const char* line) noexcept {
    static_cast<ClapPlugin*>(self)->services_.log(clapabi::kLogWarning, line);
}

void ClapPlugin::init() {
    services_.look_up_extensions();
    // The guard could not check this call yet: the thread check is only known from here on.
    services_.expect_thread(Thread::main, active(), "init");
}

bool ClapPlugin::set_render_mode(clapabi::RenderMode mode) {
    if (mode != clapabi::kRenderRealtime && mode != clapabi::kRenderOffline) return false;
    plugin_.set_offline(mode == clapabi::kRenderOffline);
    return true;
}

void ClapPlugin::on_main_thread() {
    // The exchange takes the flag and clears it in one step, so a notice is passed on once even if
    // the host calls back several times, and a callback with nothing owed does nothing.
    if (tail_notice_owed_.exchange(false, std::memory_order_acq_rel)) services_.tail_changed();
}

ClapPlugin::~ClapPlugin() {
    // The session was given a reference to this object, so it goes first, while every other member
    // is still alive and before the instance is counted as gone.
    window_.reset();
    host::instance_destroyed();
}

bool ClapPlugin::open_window() {
    // A second call keeps the session that is already open.
    if (!window_) window_ = std::make_unique<WindowSession>(*this);
    return true;
}

void ClapPlugin::close_window() {
    window_.reset();
}

void ClapPlugin::queue_gui_edit(std::uint16_t type, clapabi::Id param_id, double value) {
    gui_edits_.try_push(GuiEdit{type, param_id, value});
    // A host that is not processing would not collect the edit by itself, so a flush is requested
    // as well.
    services_.request_flush();
}

void ClapPlugin::send_gui_edits(const clapabi::OutputEvents* out) {
    GuiEdit edit;
    while (gui_edits_.try_pop(edit)) {
        // Without a usable output list the loop still pops, so the queue is emptied and these
        // edits are not held back for a later call.
        if (out == nullptr || out->try_push == nullptr) continue;
        if (edit.type == clapabi::kEventParamValue) {
            clapabi::EventParamValue e{};
            e.header = {sizeof e, 0, clapabi::kCoreEventSpaceId, clapabi::kEventParamValue, 0};
            e.param_id = edit.param_id;
            // In CLAP, -1 matches any note, port, channel or key, so the value applies to the
            // parameter as a whole.
            e.note_id = -1;
            e.port_index = e.channel = e.key = -1;
            e.value = edit.value;
            out->try_push(out, &e.header);
        } else {
            clapabi::EventParamGesture e{};
            e.header = {sizeof e, 0, clapabi::kCoreEventSpaceId, edit.type, 0};
            e.param_id = edit.param_id;
            out->try_push(out, &e.header);
        }
    }
}

ClapPlugin* ClapPlugin::from(const clapabi::Plugin* plugin) {
    if (plugin == nullptr || plugin->plugin_data == nullptr) return nullptr;
    auto* self = static_cast<ClapPlugin*>(plugin->plugin_data);
    // Comparing addresses refuses a copy of the record: its plugin_data leads here, but the copy
    // lies elsewhere. plugin_data must still point to a live ClapPlugin.
    return self->record() == plugin ? self : nullptr;
}

bool ClapPlugin::activate(double sample_rate, std::uint32_t max_frames) {
    // Refused before anything is changed, so a bad rate leaves the earlier buffers and rate in
    // place.
    if (!host::accept_sample_rate(sample_rate)) return false;
    // Keeps the size between 1 and 1048576: a maximum of 0 gives 1 frame, 512 stays 512, and
    // 5000000 gives 1048576.
    const std::uint32_t spare = std::min(std::max(max_frames, 1u), kMaxBlockFrames);
    spare_left_.assign(spare, 0.0f);
    spare_right_.assign(spare, 0.0f);
    // assign may move the storage, so the pointers are taken again after both calls.
    spare_channels_ = {spare_left_.data(), spare_right_.data()};
    sample_rate_ = sample_rate;
    plugin_.activate(sample_rate);
    // Stored last, with release: an audio thread that sees active() true through its acquire load
    // also sees the buffers and sample rate written above.
    active_.store(true, std::memory_order_release);
    return true;
}

bool ClapPlugin::start_processing() {
    // Fails unless activate has succeeded since the last deactivate. Each successful start then
    // resets the plug-in, so playback does not resume from old render state.
    if (!active()) return false;
    plugin_.reset();
    return true;
}

void ClapPlugin::apply_param_events(const clapabi::InputEvents* events) {
    // Event times are not looked at: process calls this before rendering, so a change stamped at
    // frame 300 already holds from frame 0. Ids without a matching parameter are ignored.
    for_each_event(events, [this](const clapabi::EventHeader& header) {
        if (const clapabi::EventParamValue* event = param_value_of(header)) {
            if (const auto index = host::param_index_of(event->param_id)) {
                host::set_from_host(params().at(*index), event->value);
            }
        } else if (const clapabi::EventParamMod* mod = param_mod_of(header)) {
            // With or without a note id: the plug-in has one voice, so every modulation
            // addresses it.
            if (const auto index = host::param_index_of(mod->param_id)) {
                host::set_modulation_from_host(params().at(*index), mod->amount);
            }
        }
    });
}

void ClapPlugin::restart_after_load(std::span<const std::size_t> loaded) {
    plugin_.request_restart(loaded);
}

// Picks where the mix goes: the host's first output if it has two writable channels, otherwise the
// spare pair. A mono main output is silenced and the spare pair used; one with six channels gets
// the mix in 0 and 1 and silence in 2 to 5. False means that neither will do.
bool ClapPlugin::main_output(const clapabi::Process& process, AudioBus& mix) {
    if (process.audio_outputs != nullptr && process.audio_outputs_count > 0) {
        const clapabi::AudioBuffer& main = process.audio_outputs[0];
        mix = usable_bus(main);
        // The mix fills two channels; whatever else the host gave stays silent rather than
        // holding what its buffers held before.
        clear(main, process.frames_count, mix.channel_count >= 2 ? 2 : 0);
        if (mix.channel_count >= 2) return true;
    }
    // No writable main output: render into the stand-in so the stems still play.
    if (process.frames_count > spare_left_.size()) return false;
    // Only blocks that fit the spare buffers get here: after activation with 512, a block of 1024
    // without a usable main output makes process return an error.
    mix = AudioBus{spare_channels_.data(), 2};
    return true;
}

clapabi::ProcessStatus ClapPlugin::process(const clapabi::Process& process) {
    if (!active()) return clapabi::kProcessError;
    const std::uint32_t frames = process.frames_count;
    // A null output array counts as no outputs, so the loops below need no null test of their own.
    const std::uint32_t outputs =
        process.audio_outputs != nullptr ? process.audio_outputs_count : 0;

    // The stem outputs start silent; the render loop writes only while a beat sounds.
    for (std::uint32_t k = 1; k < outputs; ++k) clear(process.audio_outputs[k], frames);

    AudioBus mix;
    // This return comes before the events and window edits are handled, so a failed block leaves
    // the edits queued for the next call.
    if (!main_output(process, mix)) return clapabi::kProcessError;
    std::array<AudioBus, kBeatStemCount> stems{};
    // Output 0 is the mix, so output k feeds stems[k - 1]. Outputs past kBeatStemCount were
    // silenced above and are not passed on; missing ones stay empty buses.
    for (std::uint32_t k = 1; k < outputs && k <= kBeatStemCount; ++k) {
        stems[k - 1] = usable_bus(process.audio_outputs[k]);
    }

    // Must precede plugin_.process, so that this block already renders with the new values.
    apply_param_events(process.in_events);
    send_gui_edits(process.out_events);

    ProcessContext context;
    context.transport = transport_of(process.transport, static_cast<float>(sample_rate_));
    context.poster = plugin_.poster();
    // This reads from the host's list during rendering, so the context must not outlive this call.
    context.notes = note_events_of(process.in_events);
    plugin_.process(mix, stems, frames, context);

    // exchange returns the old value, so only the first successful block enters here.
    // has_processed_ is already true when the notice goes out, so a host that then asks for the
    // tail gets the infinite one. The debt is recorded before the callback is requested, or
    // on_main_thread could run and find nothing owed.
    if (!has_processed_.exchange(true, std::memory_order_acq_rel)) {
        // The tail has just turned from 0 to infinite; the notice goes out on the main thread.
        tail_notice_owed_.store(true, std::memory_order_release);
        services_.request_callback();
    }
    return clapabi::kProcessContinue;
}

}  // namespace daxen::clap
