// One VST3 instance: component, audio processor and edit controller in a single object over
// the plug-in object.
#include "vst3/vst3_plugin.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "host/library_lifetime.hpp"
#include "host/log.hpp"
#include "host/param_mapping.hpp"
#include "host/sample_rate.hpp"
#include "state/state_document.hpp"
#include "state/state_stream.hpp"
#include "vst3/faces.hpp"
#include "vst3/param_values.hpp"
#include "vst3/vst3_events.hpp"

#if DAXEN_VST3_WITH_ENGINE
#include "engine_build.hpp"
#endif

namespace daxen::vst3 {
namespace {

using namespace vst3abi;

// A host asking for more frames per block than this is not believed.
constexpr std::int32_t kMaxBlockFrames = 1 << 20;

// The engine build, leaving each beat's title where a window can find it.
BuildFunction beat_builder(const std::shared_ptr<BeatTitles>& titles) {
#if DAXEN_VST3_WITH_ENGINE
    return titled_engine_build(titles);
#else
    (void)titles;
    return {};
#endif
}

tresult face_query(void* self, const TUID iid, void** obj) {
    if (obj != nullptr) *obj = nullptr;
    return guarded(self, kInternalError,
                   [&](Vst3Plugin& plugin) { return plugin.query(iid, obj); });
}

uint32_t face_add_ref(void* self) {
    return guarded(self, uint32_t{0}, [](Vst3Plugin& plugin) { return plugin.add_ref(); });
}

uint32_t face_release(void* self) {
    return guarded(self, uint32_t{0}, [](Vst3Plugin& plugin) { return plugin.release(); });
}

tresult face_initialize(void* self, FUnknown*) {
    return guarded(self, kInternalError, [](Vst3Plugin& plugin) { return plugin.initialize(); });
}

tresult face_terminate(void* self) {
    return guarded(self, kInternalError, [](Vst3Plugin& plugin) { return plugin.terminate(); });
}

// A bus the plug-in may write: at least two channels with storage. Anything else reaches the
// render loop as a bus with no channels.
AudioBus usable_bus(const AudioBusBuffers& bus) {
    if (bus.num_channels < 2 || bus.channel_buffers32 == nullptr ||
        bus.channel_buffers32[0] == nullptr || bus.channel_buffers32[1] == nullptr) {
        return {};
    }
    return AudioBus{bus.channel_buffers32, static_cast<std::uint32_t>(bus.num_channels)};
}

// Silences the channels from `first` on.
void clear(const AudioBusBuffers& bus, std::uint32_t frames, std::int32_t first = 0) {
    if (bus.channel_buffers32 == nullptr) return;
    for (std::int32_t c = first; c < bus.num_channels; ++c) {
        if (bus.channel_buffers32[c] != nullptr)
            std::fill_n(bus.channel_buffers32[c], frames, 0.0f);
    }
}

// Host stream calls in the form the state stream reader and writer take.
std::int64_t stream_read(IBStream* stream, void* data, std::uint64_t size) {
    const auto chunk = static_cast<int32_t>(std::min<std::uint64_t>(size, INT32_MAX));
    int32_t got = 0;
    if (stream->vtbl->stream.read(stream, data, chunk, &got) != kResultOk) return -1;
    return got;
}

std::int64_t stream_write(IBStream* stream, const void* data, std::uint64_t size) {
    const auto chunk = static_cast<int32_t>(std::min<std::uint64_t>(size, INT32_MAX));
    int32_t put = 0;
    if (stream->vtbl->stream.write(stream, const_cast<void*>(data), chunk, &put) != kResultOk) {
        return -1;
    }
    return put;
}

}  // namespace

const FUnknownMethods kFaceUnknown{face_query, face_add_ref, face_release};
const IPluginBaseMethods kFaceBase{face_initialize, face_terminate};

bool same_uid(const char* id, const Uid& known) {
    return id != nullptr && std::memcmp(id, known.data(), known.size()) == 0;
}

Vst3Plugin::Vst3Plugin()
    : component_face_{&kComponentVtbl, this},
      processor_face_{&kProcessorVtbl, this},
      controller_face_{&kControllerVtbl, this},
      requirements_face_{&kRequirementsVtbl, this},
      titles_(std::make_shared<BeatTitles>()),
      plugin_(beat_builder(titles_)) {
    plugin_.set_log(
        LogSink{[](void*, const char* line) noexcept { host::log_line(line); }, nullptr});
    bus_active_.fill(true);
    host::instance_created();
}

Vst3Plugin::~Vst3Plugin() {
    set_handler(nullptr);
    host::instance_destroyed();
}

tresult Vst3Plugin::query(const char* iid, void** obj) {
    if (iid == nullptr || obj == nullptr) return kInvalidArgument;
    void* face = nullptr;
    if (same_uid(iid, kFUnknownIid) || same_uid(iid, kIPluginBaseIid) ||
        same_uid(iid, kIComponentIid)) {
        face = &component_face_;
    } else if (same_uid(iid, kIAudioProcessorIid)) {
        face = &processor_face_;
    } else if (same_uid(iid, kIEditControllerIid)) {
        face = &controller_face_;
    } else if (same_uid(iid, kIProcessContextRequirementsIid)) {
        face = &requirements_face_;
    }
    if (face == nullptr) return kNoInterface;
    add_ref();
    *obj = face;
    return kResultOk;
}

std::uint32_t Vst3Plugin::release() {
    const std::uint32_t left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
}

// Hosts that treat the controller as an object of its own initialize it too; it is the same
// object, so a second call succeeds and changes nothing.
tresult Vst3Plugin::initialize() {
    return kResultOk;
}

tresult Vst3Plugin::terminate() {
    if (active()) set_active(false);
    set_handler(nullptr);
    return kResultOk;
}

tresult Vst3Plugin::setup_processing(const ProcessSetup& setup) {
    if (setup.symbolic_sample_size != kSample32) return kResultFalse;
    if (setup.max_samples_per_block < 0) return kInvalidArgument;
    // The same rates as every format: others are refused with one log line.
    if (!host::accept_sample_rate(setup.sample_rate)) return kInvalidArgument;
    // Taken over at the next activation.
    setup_ = setup;
    return kResultOk;
}

tresult Vst3Plugin::set_active(bool state) {
    if (!state) {
        active_.store(false, std::memory_order_release);
        return kResultOk;
    }
    const auto frames = static_cast<std::size_t>(
        std::clamp(setup_.max_samples_per_block, std::int32_t{1}, kMaxBlockFrames));
    spare_left_.assign(frames, 0.0f);
    spare_right_.assign(frames, 0.0f);
    spare_channels_ = {spare_left_.data(), spare_right_.data()};
    active_rate_ = setup_.sample_rate;
    offline_setup_ = setup_.process_mode == kOffline;
    plugin_.set_offline(offline_setup_);
    plugin_.activate(active_rate_);
    active_.store(true, std::memory_order_release);
    return kResultOk;
}

// Starting to process rewinds playback. Hosts call this on the audio thread or on a host
// thread, never while process runs; a state load only asks for its restart, so the two never
// write the same fields.
tresult Vst3Plugin::set_processing(bool state) {
    if (!state) return kResultOk;
    if (!active()) return kNotInitialized;
    plugin_.reset();
    return kResultOk;
}

std::uint32_t Vst3Plugin::tail_samples() const {
    return has_processed_.load(std::memory_order_acquire) ? kInfiniteTail : kNoTail;
}

tresult Vst3Plugin::activate_bus(MediaType type, BusDirection direction, std::int32_t index,
                                 bool state) {
    if (type == kMediaAudio && direction == kDirectionOutput && index >= 0 && index < 5) {
        bus_active_[static_cast<std::size_t>(index)] = state;
        return kResultOk;
    }
    if (type == kMediaEvent && direction == kDirectionInput && index == 0) {
        bus_active_[5] = state;
        return kResultOk;
    }
    return kInvalidArgument;
}

void Vst3Plugin::apply_param_changes(IParameterChanges* changes) {
    if (changes == nullptr || changes->vtbl == nullptr) return;
    const int32_t count = changes->vtbl->changes.get_parameter_count(changes);
    for (int32_t i = 0; i < count; ++i) {
        IParamValueQueue* queue = changes->vtbl->changes.get_parameter_data(changes, i);
        if (queue == nullptr || queue->vtbl == nullptr) continue;
        const auto index = host::param_index_of(queue->vtbl->queue.get_parameter_id(queue));
        const int32_t points = queue->vtbl->queue.get_point_count(queue);
        if (!index || points <= 0) continue;
        // The block takes the value the host reaches by its end, from its start.
        int32_t offset = 0;
        ParamValue value = 0.0;
        if (queue->vtbl->queue.get_point(queue, points - 1, &offset, &value) != kResultOk) {
            continue;
        }
        set_from_normalized(params().at(*index), value);
    }
}

bool Vst3Plugin::main_output(const ProcessData& data, std::uint32_t frames, AudioBus& mix) {
    if (data.outputs != nullptr && data.num_outputs > 0) {
        mix = usable_bus(data.outputs[0]);
        // The mix fills two channels; whatever else the host gave stays silent rather than
        // holding what its buffers held before.
        clear(data.outputs[0], frames, mix.channel_count >= 2 ? 2 : 0);
        if (mix.channel_count >= 2) return true;
    }
    // No writable main output: render into the stand-in so the stems still play.
    if (frames > spare_left_.size()) return false;
    mix = AudioBus{spare_channels_.data(), 2};
    return true;
}

tresult Vst3Plugin::process(ProcessData& data) {
    if (!active()) return kNotInitialized;
    if (data.symbolic_sample_size != kSample32) return kInvalidArgument;
    const std::uint32_t frames =
        data.num_samples > 0 ? static_cast<std::uint32_t>(data.num_samples) : 0;
    const std::int32_t outputs = data.outputs != nullptr ? std::max(data.num_outputs, 0) : 0;

    // The stem outputs start silent; the render loop writes only while a beat sounds.
    for (std::int32_t k = 1; k < outputs; ++k) clear(data.outputs[k], frames);

    AudioBus mix;
    if (!main_output(data, frames, mix)) return kInvalidArgument;
    std::array<AudioBus, kBeatStemCount> stems{};
    for (std::int32_t k = 1; k < outputs && k <= static_cast<std::int32_t>(kBeatStemCount); ++k) {
        stems[static_cast<std::size_t>(k - 1)] = usable_bus(data.outputs[k]);
    }

    apply_param_changes(data.input_parameter_changes);
    // An offline block waits for the beat it asks for; the mode comes with the setup, and some
    // hosts say it per block.
    plugin_.set_offline(offline_setup_ || data.process_mode == kOffline);

    daxen::ProcessContext context;
    context.transport = transport_of(data.process_context, static_cast<float>(active_rate_));
    context.poster = plugin_.poster();
    const NoteSource notes{data.input_events, frames};
    context.notes = note_events_of(notes);
    plugin_.process(mix, stems, frames, context);

    has_processed_.store(true, std::memory_order_release);
    return kResultOk;
}

tresult Vst3Plugin::save_state(IBStream* stream) {
    if (stream == nullptr || stream->vtbl == nullptr) return kInvalidArgument;
    const std::string document = state::write_state_document(params());
    const bool written =
        state::write_state_stream(document, [stream](const void* data, std::uint64_t size) {
            return stream_write(stream, data, size);
        });
    return written ? kResultOk : kResultFalse;
}

tresult Vst3Plugin::load_state(IBStream* stream, bool restart) {
    if (stream == nullptr || stream->vtbl == nullptr) return kInvalidArgument;
    const auto document = state::read_state_stream(
        [stream](void* data, std::uint64_t size) { return stream_read(stream, data, size); });
    if (!document) {
        host::log_line("state not loaded: short or oversized stream");
        return kResultFalse;
    }
    std::string why;
    const auto values = state::read_state_document(*document, params(), &why);
    if (!values) {
        host::log_line("state not loaded: " + why);
        return kResultFalse;
    }
    std::array<std::size_t, kParamCount> loaded{};
    std::size_t count = 0;
    for (const auto& value : *values) {
        params().at(value.index).set_plain(value.plain);
        if (count < loaded.size()) loaded[count++] = value.index;
    }
    if (restart) {
        // The audio thread restarts playback from the loaded values at its next block.
        if (active()) plugin_.request_restart({loaded.data(), count});
        notify_values_changed();
    }
    return kResultOk;
}

// The host shows the values it reads from the controller; after a load it must read again.
// The call goes out with no lock held, so the host may call back in.
void Vst3Plugin::notify_values_changed() {
    IComponentHandler* handler = acquire_handler();
    if (handler == nullptr) return;
    handler->vtbl->handler.restart_component(handler, kParamValuesChanged);
    handler->vtbl->unknown.release(handler);
}

IComponentHandler* Vst3Plugin::acquire_handler() {
    std::lock_guard lock(handler_lock_);
    if (handler_ != nullptr) handler_->vtbl->unknown.add_ref(handler_);
    return handler_;
}

void Vst3Plugin::set_handler(IComponentHandler* handler) {
    std::lock_guard lock(handler_lock_);
    if (handler == handler_) return;
    if (handler != nullptr) handler->vtbl->unknown.add_ref(handler);
    if (handler_ != nullptr) handler_->vtbl->unknown.release(handler_);
    handler_ = handler;
}

}  // namespace daxen::vst3
