// One music-device instance over the CLAP plug-in of this executable: construction,
// parameters, lifecycle, MIDI calls and the render cycle.
#include "au/adapter.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

#include "au/host_transport.hpp"
#include "au/midi_translate.hpp"
#include "au/own_clap_entry.hpp"

namespace daxen::au {

namespace abi = daxen::clapabi;

namespace {

// Events one block can carry; more are dropped (and counted) until the next block.
constexpr std::size_t kEventCapacity = 2048;

// Flags every parameter starts with: name text to release, high resolution, has name text.
constexpr uint32_t kBaseParameterFlags = 0x08800011;

// The constructor puts this name into host_name_. With glibc it is the running program's name
// without its directory; elsewhere it is the fixed word.
std::string host_application_name() {
#if defined(__GLIBC__)
    return program_invocation_short_name;
#else
    return "host";
#endif
}

// The steady clock never steps back when the wall clock is set, so idle() can subtract two
// readings to get an elapsed time.
int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// An event list over a vector, for flushing.
struct VectorEvents {
    // The callbacks capture nothing, as plain function pointers must, and reach the vector through
    // ctx. ctx holds this object's own address and events is a reference, so the object must not
    // be copied or moved, and the vector must outlive it.
    abi::InputEvents list{};
    const std::vector<ClapEvent>& events;
    explicit VectorEvents(const std::vector<ClapEvent>& e) : events(e) {
        list.ctx = this;
        list.size = [](const abi::InputEvents* l) {
            return uint32_t(static_cast<const VectorEvents*>(l->ctx)->events.size());
        };
        list.get = [](const abi::InputEvents* l, uint32_t i) -> const abi::EventHeader* {
            const auto& v = static_cast<const VectorEvents*>(l->ctx)->events;
            return i < v.size() ? &v[i].header : nullptr;
        };
    }
};

// The plug-in emits no events of its own; anything it sends is accepted and forgotten.
const abi::OutputEvents kDiscardEvents{
    nullptr, [](const abi::OutputEvents*, const abi::EventHeader*) { return true; }};

}  // namespace

Adapter::Adapter(const ComponentDescription& description, const abi::PluginEntry* entry,
                 const std::string& entry_path, std::string clap_name, const std::string& clap_id,
                 uint32_t clap_index)
    : description_(description), clap_name_(std::move(clap_name)), entry_(entry) {
    // The host record keeps a bare pointer into host_name_, so the string is built first and must
    // not change while the plug-in lives. The plug-in in turn receives the address of host_, which
    // ties the adapter to its place in memory.
    host_name_ = host_application_name() + " (CLAP-as-AUv2)";
    host_ = abi::Host{abi::kVersion,
                      this,
                      host_name_.c_str(),
                      "",
                      "",
                      "",
                      host_get_extension,
                      host_request_restart,
                      host_request_process,
                      host_request_callback};
    for (uint32_t i = 0; i < output_pointers_.size(); ++i) output_pointers_[i] = nullptr;
    try {
        // status_ becomes kNoErr after both steps succeed, and most entry points test it first. An
        // exception is printed and goes no further, so the caller gets an object that answers with
        // errors.
        if (create_plugin(entry_path, clap_id, clap_index)) {
            set_up_parameters();
            status_ = kNoErr;
        }
    } catch (const std::exception& e) {
        std::printf("[ERROR] %s\n", e.what());
        std::fflush(stdout);
    }
}

Adapter::~Adapter() {
    // plugin_ is null when creation failed. Otherwise uninitialize() comes first, because CLAP
    // wants a plug-in deactivated before it is destroyed.
    if (!plugin_) return;
    uninitialize();
    plugin_->destroy(plugin_);
}

// Goes from entry to factory to descriptor to instance, each step needing the one before. Any
// failure prints its reason and returns false, which leaves status_ untouched.
bool Adapter::create_plugin(const std::string& path, const std::string& clap_id,
                            uint32_t clap_index) {
    auto fail = [](const std::string& why) {
        std::printf("[ERROR] %s\n", why.c_str());
        std::fflush(stdout);
        return false;
    };
    if (!entry_) return fail("no CLAP entry for '" + clap_name_ + "'");
    const auto* factory =
        static_cast<const abi::PluginFactory*>(entry_->get_factory(abi::kPluginFactoryId));
    if (!factory) return fail("no plug-in factory in " + path);
    const abi::PluginDescriptor* descriptor = choose_descriptor(*factory, clap_id, clap_index);
    if (!descriptor) return fail("no plug-in '" + clap_name_ + "' in " + path);
    plugin_ = factory->create_plugin(factory, &host_, descriptor->id);
    if (!plugin_) return fail(std::string("cannot create ") + descriptor->id);
    if (!plugin_->init(plugin_)) {
        // A plug-in whose init() fails must still be destroyed. Clearing the pointer afterwards
        // keeps the destructor from destroying it a second time.
        plugin_->destroy(plugin_);
        plugin_ = nullptr;
        return fail(std::string("cannot initialise ") + descriptor->id);
    }
    // CLAP allows extension queries only from init() on, hence their place here. An extension the
    // plug-in lacks comes back null, so its pointer needs a test before use.
    auto ext = [this](const char* id) { return plugin_->get_extension(plugin_, id); };
    params_ext_ = static_cast<const abi::PluginParams*>(ext(abi::kExtParams));
    state_ext_ = static_cast<const abi::PluginState*>(ext(abi::kExtState));
    latency_ext_ = static_cast<const abi::PluginLatency*>(ext(abi::kExtLatency));
    tail_ext_ = static_cast<const abi::PluginTail*>(ext(abi::kExtTail));
    ports_ext_ = static_cast<const abi::PluginAudioPorts*>(ext(abi::kExtAudioPorts));
    render_ext_ = static_cast<const abi::PluginRender*>(ext(abi::kExtRender));
    std::printf("[clap-wrapper] auv2: Initialized '%s' / '%s' / '%s'\n", descriptor->id,
                descriptor->name ? descriptor->name : "",
                descriptor->version ? descriptor->version : "");
    std::fflush(stdout);
    return true;
}

// ---- parameters -----------------------------------------------------------------------------

void Adapter::set_up_parameters() {
    if (!params_ext_) return;
    // Maps each module name to a clump number, counted from 1 in order of first appearance:
    // modules A, B, A give 1, 2, 1. Parameters without a module get no clump flag.
    std::map<std::string, uint32_t> clumps;
    const uint32_t count = params_ext_->count(plugin_);
    for (uint32_t i = 0; i < count; ++i) {
        abi::ParamInfo info{};
        double value = 0;
        // A parameter whose info or value can't be read is left out, so a position in parameters_
        // need not equal the plug-in's own index. Look parameters up by id.
        if (!params_ext_->get_info(plugin_, i, &info)) continue;
        if (!params_ext_->get_value(plugin_, info.id, &value)) continue;
        Parameter p{info.id, make_info(info), float(value)};
        // strnlen stops at the array's size, so a name that fills the array without a terminator
        // is still read within bounds.
        const std::string module(info.module, strnlen(info.module, sizeof info.module));
        if (!module.empty()) {
            const auto [it, added] = clumps.emplace(module, uint32_t(clumps.size() + 1));
            p.info.clump_id = it->second;
            p.info.flags |= kParamFlagClumpId;
        }
        parameters_.push_back(std::move(p));
    }
}

ParameterInfo Adapter::make_info(const abi::ParamInfo& info) const {
    ParameterInfo out{};
    out.name.assign(info.name, strnlen(info.name, sizeof info.name));
    const bool stepped = info.flags & abi::kParamIsStepped;
    if (!stepped) {
        out.unit = kUnitGeneric;
    } else if (info.min_value == 0 && info.max_value == 1 && !(info.flags & abi::kParamIsEnum)) {
        // A stepped 0 to 1 range is a switch unless it is marked as an enum: a two-entry enum
        // becomes indexed, as does a stepped 0 to 3 range.
        out.unit = kUnitBoolean;
    } else {
        out.unit = kUnitIndexed;
    }
    out.min_value = float(info.min_value);
    out.max_value = float(info.max_value);
    out.default_value = float(info.default_value);
    out.flags = kBaseParameterFlags;
    if (!(info.flags & abi::kParamIsAutomatable)) out.flags |= kParamFlagNonRealTime;
    char text[200];
    // A trial conversion of the default value. Only its success matters; the text itself is thrown
    // away.
    if (params_ext_->value_to_text(plugin_, info.id, info.default_value, text, sizeof text)) {
        out.flags |= kParamFlagValuesHaveStrings;
    }
    const bool hidden = info.flags & abi::kParamIsHidden;
    const bool read_only = info.flags & abi::kParamIsReadonly;
    // Visible parameters are readable, and writable too unless read-only. Hidden ones get neither
    // flag but still stay in the list.
    if (!hidden && !read_only) {
        out.flags |= kParamFlagReadable | kParamFlagWritable;
    } else if (!hidden) {
        out.flags |= kParamFlagReadable;
    }
    return out;
}

// get_parameter and set_parameter search before they take params_mutex_, which guards the values
// and not the list. This holds as long as parameters_ doesn't change after construction.
Adapter::Parameter* Adapter::find_parameter(abi::Id id) {
    for (auto& p : parameters_) {
        if (p.id == id) return &p;
    }
    return nullptr;
}

Status Adapter::get_parameter(uint32_t id, Scope scope, uint32_t, float* value) {
    if (status_ != kNoErr) return kErrUninitialized;
    Parameter* p = scope == Scope::global ? find_parameter(id) : nullptr;
    if (!p) return kErrInvalidParameter;
    if (!value) return kErrInvalidPropertyValue;
    std::lock_guard lock(params_mutex_);
    *value = p->value;
    return kNoErr;
}

Status Adapter::set_parameter(uint32_t id, Scope scope, uint32_t, float value, uint32_t offset) {
    if (status_ != kNoErr) return kErrUninitialized;
    Parameter* p = scope == Scope::global ? find_parameter(id) : nullptr;
    if (!p) return kErrInvalidParameter;
    // The cached value changes at once, so get_parameter returns the new value even before the
    // plug-in has received the event.
    const ClapEvent event = param_event(offset, id, double(value));
    std::lock_guard lock(params_mutex_);
    p->value = value;
    // Tested under params_mutex_, the lock under which uninitialize() clears active_ and empties
    // the queue. A change therefore either enters events_ before that sweep or goes to
    // flush_queue_, and isn't stranded between them.
    if (active()) {
        events_.push(event);
    } else {
        flush_queue_.push_back(event);
    }
    return kNoErr;
}

void Adapter::flush_parameters() {
    std::vector<ClapEvent> pending;
    {
        std::lock_guard lock(params_mutex_);
        // The swap keeps the lock short: the plug-in's flush then runs without params_mutex_, and
        // changes arriving meanwhile collect in the emptied queue for the next flush.
        pending.swap(flush_queue_);
    }
    if (pending.empty() || !params_ext_) return;
    VectorEvents list(pending);
    params_ext_->flush(plugin_, &list.list, &kDiscardEvents);
}

void Adapter::idle() {
    if (status_ != kNoErr) return;
    // The flag is cleared before the call, so a request made during on_main_thread() survives
    // until the next idle().
    if (callback_requested_.exchange(false)) plugin_->on_main_thread(plugin_);
    const int64_t quiet = now_ns() - last_render_ns_.load(std::memory_order_relaxed);
    // Only an inactive plug-in is flushed here; an active one gets its changes with the next
    // block. The wait of kFlushQuiet since the last rendered cycle keeps the flush clear of recent
    // rendering.
    if (!active() && quiet >= std::chrono::nanoseconds(kFlushQuiet).count()) flush_parameters();
}

void Adapter::tell_render_mode() {
    if (render_ext_) {
        render_ext_->set(plugin_, offline_ ? abi::kRenderOffline : abi::kRenderRealtime);
    }
}

void Adapter::reread_parameter_values() {
    std::lock_guard lock(params_mutex_);
    // A value that can't be read keeps its cached number. params_ext_ needs no test, since
    // parameters_ is filled only when the extension exists.
    for (auto& p : parameters_) {
        double value = 0;
        if (params_ext_->get_value(plugin_, p.id, &value)) p.value = float(value);
    }
}

// ---- lifecycle ------------------------------------------------------------------------------

Status Adapter::initialize() {
    if (status_ != kNoErr) return kErrFailedInitialization;
    if (active()) return kNoErr;
    // Changes made while inactive and not yet flushed go in first, or they would wait for the
    // next deactivation.
    flush_parameters();
    // Sized before the pointers below are taken, because assign() may move a channel's storage.
    // Element k owns channels 2k and 2k + 1, so element 4 uses 8 and 9.
    for (auto& channel : outputs_) channel.assign(max_frames_, 0.0f);
    for (uint32_t k = 0; k < kOutputElements; ++k) {
        output_pointers_[2 * k] = outputs_[2 * k].data();
        output_pointers_[2 * k + 1] = outputs_[2 * k + 1].data();
        clap_outputs_[k] = abi::AudioBuffer{&output_pointers_[2 * k], nullptr, 2, 0, 0};
    }
    events_.reserve(kEventCapacity);
    // Keeps the minimum from exceeding the maximum: max_frames_ of 8 gives 1, and 512 gives 16.
    const uint32_t min_frames = max_frames_ < 16 ? 1 : 16;
    if (!plugin_->activate(plugin_, sample_rate_, min_frames, max_frames_)) {
        return kErrFailedInitialization;
    }
    if (!plugin_->start_processing(plugin_)) {
        // Undoes activate(), so a failed start leaves the plug-in inactive and a later
        // initialize() can begin again.
        plugin_->deactivate(plugin_);
        return kErrFailedInitialization;
    }
    // Forgets the previous activation's cycle, so a first request for a later element doesn't take
    // old samples for its own.
    cycle_time_ = -1.0;
    // Set last, once buffers, pointers and plug-in are ready, because the render and MIDI calls go
    // by this flag.
    active_.store(true, std::memory_order_release);
    return kNoErr;
}

Status Adapter::uninitialize() {
    if (!active()) return kNoErr;
    {
        // Parameter changes still waiting for a block reach the plug-in by the next flush.
        std::lock_guard lock(params_mutex_);
        active_.store(false, std::memory_order_release);
        // render() holds this lock for the whole process() call, so a cycle that already has it
        // finishes before the queue is swept. Only parameter changes move to flush_queue_; notes
        // are discarded.
        events_.lock();
        for (std::size_t i = 0; i < events_.size(); ++i) {
            if (events_.at(i).header.type == abi::kEventParamValue) {
                flush_queue_.push_back(events_.at(i));
            }
        }
        events_.clear();
        events_.unlock();
    }
    // The reverse of the order in initialize(): CLAP wants processing stopped before deactivation.
    plugin_->stop_processing(plugin_);
    plugin_->deactivate(plugin_);
    return kNoErr;
}

Status Adapter::reset() {
    if (status_ != kNoErr) return kErrUninitialized;
    // Queued notes go; queued parameter changes stay, so a reset loses no host change.
    events_.lock();
    // Counting first lets the copy allocate once, or not at all when no changes wait. A queue of
    // note, parameter, note, parameter keeps two events in their old order.
    std::size_t kept = 0;
    std::vector<ClapEvent> params;
    for (std::size_t i = 0; i < events_.size(); ++i) {
        if (events_.at(i).header.type == abi::kEventParamValue) ++kept;
    }
    if (kept > 0) {
        params.reserve(kept);
        for (std::size_t i = 0; i < events_.size(); ++i) {
            if (events_.at(i).header.type == abi::kEventParamValue) params.push_back(events_.at(i));
        }
    }
    events_.clear();
    events_.unlock();
    for (const auto& e : params) events_.push(e);
    {
        std::lock_guard lock(notes_mutex_);
        // A later stop_note() for one of these instances finds nothing and sends no note-off.
        notes_.clear();
    }
    if (active()) plugin_->reset(plugin_);
    return kNoErr;
}

// ---- MIDI -----------------------------------------------------------------------------------

void Adapter::queue_event(const ClapEvent& event) {
    events_.push(event);
}

Status Adapter::midi_event(uint32_t status, uint32_t data1, uint32_t data2, uint32_t offset) {
    if (status_ != kNoErr || !active()) return kNoErr;  // dropped while inactive
    ClapEvent out[kMaxEventsPerMessage];
    // One MIDI message may become several events or none; n tells how many entries of out were
    // filled.
    const int n = translate_midi1(uint8_t(status), uint8_t(data1), uint8_t(data2), offset, out);
    for (int i = 0; i < n; ++i) queue_event(out[i]);
    return kNoErr;
}

Status Adapter::midi_event_list(uint32_t offset, const MidiEventList& list) {
    if (status_ != kNoErr || !active()) return kNoErr;
    for (const auto& packet : list.packets) {
        // Reads at most 64 words of a packet, whatever its count claims.
        const uint32_t count = packet.word_count < 64 ? packet.word_count : 64;
        for (uint32_t w = 0; w < count;) {
            const uint32_t size = ump_word_count(packet.words[w]);
            // A message cut off by the packet's end is dropped with the rest of that packet. With
            // three words holding a two-word message and the start of another, the second needs 2
            // + 2 words and ends the loop; the next packet starts afresh.
            if (w + size > count) break;
            ClapEvent out[kMaxEventsPerMessage];
            const int n = translate_ump(&packet.words[w], offset, out);
            for (int i = 0; i < n; ++i) queue_event(out[i]);
            w += size;
        }
    }
    return kNoErr;
}

Status Adapter::sysex(const uint8_t*, uint32_t) {
    return kNoErr;  // system-exclusive messages mean nothing to the plug-in
}

Status Adapter::start_note(uint32_t, uint32_t group, uint32_t* note_instance, uint32_t offset,
                           const NoteParams& params) {
    if (status_ != kNoErr || !active()) return kErrUninitialized;
    // Rejected before rounding, since lround() has no defined result for NaN or infinity.
    if (!std::isfinite(params.pitch) || !std::isfinite(params.velocity)) {
        return kErrInvalidPropertyValue;
    }
    // A fractional pitch becomes the nearest key plus a tuning expression: 60.25 gives key 60 and
    // detune 0.25. The key is clamped to 0..127 and detune carries the remainder, so 130 gives key
    // 127 and detune 3.
    const long rounded = std::lround(params.pitch);
    const auto key = int16_t(rounded < 0 ? 0 : rounded > 127 ? 127 : rounded);
    const auto channel = int16_t(group & 0x0F);
    uint32_t instance;
    {
        std::lock_guard lock(notes_mutex_);
        instance = next_note_instance_++;
        // Instance numbers travel as int32_t note ids, where CLAP reads -1 as a wildcard. After
        // 0x7FFFFFFF the count returns to 1, so the cast never turns negative.
        if (next_note_instance_ > 0x7FFFFFFF) next_note_instance_ = 1;
        notes_.push_back(NoteSlot{instance, channel, key});
    }
    const double velocity = double(params.velocity / 127.0f);
    queue_event(note_event(abi::kEventNoteOn, offset, int32_t(instance), channel, key, velocity));
    const double detune = double(params.pitch) - double(key);
    if (detune != 0) {
        // Queued after the note-on with the same offset, because the expression addresses a note
        // that must already exist.
        queue_event(expression_event(offset, abi::kNoteExpressionTuning, int32_t(instance), channel,
                                     key, detune));
    }
    if (note_instance) *note_instance = instance;
    return kNoErr;
}

// Only the instance number is known here, so channel and key come from the slot start_note()
// stored. Removing the slot makes a second stop do nothing, and an unknown instance still returns
// kNoErr.
Status Adapter::stop_note(uint32_t, uint32_t note_instance, uint32_t offset) {
    if (status_ != kNoErr || !active()) return kErrUninitialized;
    NoteSlot slot{};
    bool found = false;
    {
        std::lock_guard lock(notes_mutex_);
        for (auto it = notes_.begin(); it != notes_.end(); ++it) {
            if (it->instance == note_instance) {
                slot = *it;
                notes_.erase(it);
                found = true;
                break;
            }
        }
    }
    if (found) {
        queue_event(note_event(abi::kEventNoteOff, offset, int32_t(slot.instance), slot.channel,
                               slot.key, 0.0));
    }
    return kNoErr;
}

// ---- render ---------------------------------------------------------------------------------

Status Adapter::render(uint32_t* action_flags, const TimeStamp& time, uint32_t element,
                       uint32_t frames, AudioBufferList* buffers) noexcept {
    if (element >= kOutputElements) return kErrInvalidElement;
    if (!buffers || buffers->count == 0 || buffers->count > 2) return kErrInvalidPropertyValue;
    for (uint32_t b = 0; b < buffers->count; ++b) {
        if (!buffers->buffers[b].data) return kErrInvalidPropertyValue;
        // The bytes the copy below will write: 512 frames of an interleaved pair need 512 * 2 * 4
        // = 4096. Checking all buffers first means a refused call has written nothing.
        const uint32_t needed = frames * buffers->buffers[b].channels * uint32_t(sizeof(float));
        if (buffers->buffers[b].byte_size < needed) return kErrInvalidPropertyValue;
    }
    if (active() && frames > max_frames_) return kErrTooManyFrames;
    const uint32_t flags = action_flags ? *action_flags : 0;

    // One cycle renders all five elements; the other elements of the same host time read it.
    if (element == 0 || time.sample_time != cycle_time_) {
        const bool wanted = status_ == kNoErr && active() && frames > 0 &&
                            !(flags & (kRenderPreflight | kRenderComplete));
        // The render thread doesn't wait: if another thread holds the queue, this cycle is silent
        // and the events stay for a later one. try_lock() runs only when a cycle is wanted, so a
        // silent cycle has no lock to release.
        const bool locked = wanted && events_.try_lock();
        run_cycle(frames, !locked);
        // Recorded for silent cycles too, so the other elements at this time are silent along with
        // the first.
        cycle_time_ = time.sample_time;
    }

    // Copy out: two single-channel buffers, or one interleaved pair.
    const float* left = cycle_silent_ ? nullptr : output_pointers_[2 * element];
    const float* right = cycle_silent_ ? nullptr : output_pointers_[2 * element + 1];
    if (buffers->count == 2) {
        for (uint32_t c = 0; c < 2; ++c) {
            float* out = buffers->buffers[c].data;
            const float* in = c == 0 ? left : right;
            if (in) {
                std::memcpy(out, in, frames * sizeof(float));
            } else {
                std::memset(out, 0, frames * sizeof(float));
            }
        }
    } else {
        float* out = buffers->buffers[0].data;
        const uint32_t channels = buffers->buffers[0].channels;
        // Interleaved output: in a stereo buffer, frame 3 lands at 6 and 7. A single channel gets
        // the left side only, and channels past the second get zeros.
        for (uint32_t f = 0; f < frames; ++f) {
            for (uint32_t c = 0; c < channels; ++c) {
                const float* in = c == 0 ? left : c == 1 ? right : nullptr;
                out[f * channels + c] = in ? in[f] : 0.0f;
            }
        }
    }
    // Reports only cycles that were not rendered; a rendered cycle whose samples happen to be zero
    // does not set the flag.
    if (cycle_silent_ && action_flags) *action_flags |= kRenderOutputIsSilence;
    return kNoErr;
}

// With silent false the caller must already hold the events_ lock, which is released here after
// process(). With silent true the lock is not touched.
void Adapter::run_cycle(uint32_t frames, bool silent) noexcept {
    cycle_silent_ = silent;
    if (silent) return;
    const abi::EventTransport transport = host_transport(callbacks_, sample_rate_);
    const abi::InputEvents* in = events_.prepare_block(frames);
    // Clears the outputs after the first, so one the plug-in leaves unwritten doesn't repeat the
    // previous cycle. Element 0 is left to process() to fill.
    for (uint32_t k = 1; k < kOutputElements; ++k) {
        std::memset(output_pointers_[2 * k], 0, frames * sizeof(float));
        std::memset(output_pointers_[2 * k + 1], 0, frames * sizeof(float));
    }
    abi::Process process{steady_time_,    frames, &transport,     nullptr, clap_outputs_.data(), 0,
                         kOutputElements, in,     &kDiscardEvents};
    plugin_->process(plugin_, &process);
    // Advances only with rendered cycles, so silent ones leave no gap in the plug-in's steady
    // time.
    steady_time_ += frames;
    // The plug-in reads its events from this queue during process(), so it is emptied only
    // afterwards, and before the unlock so that newly queued events aren't wiped.
    events_.clear();
    events_.unlock();
    last_render_ns_.store(now_ns(), std::memory_order_relaxed);
}

// ---- host record ----------------------------------------------------------------------------

const void* Adapter::host_get_extension(const abi::Host*, const char*) {
    // No host extension is offered, whatever the id, so the plug-in has only the host record's own
    // calls.
    return nullptr;
}
// Restart and process requests are ignored; activation follows initialize() and uninitialize()
// alone.
void Adapter::host_request_restart(const abi::Host*) {}
void Adapter::host_request_process(const abi::Host*) {}
// CLAP lets any thread call this, so it only sets a flag and leaves on_main_thread() to idle().
// Several requests before the next idle() become one call.
void Adapter::host_request_callback(const abi::Host* host) {
    static_cast<Adapter*>(host->host_data)->callback_requested_.store(true);
}

}  // namespace daxen::au
