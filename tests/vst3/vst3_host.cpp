// A minimal headless VST3 host for the tests.
#include "vst3_host.hpp"

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "vst3/abi/event_list.hpp"
#include "vst3/abi/parameter_changes.hpp"

namespace daxen::vst3test {
namespace {

// Plays the host side of the plug-in's binary interface. Calls into the plug-in go through the
// function tables it supplies (vtbl), and calls back land on C++ objects whose virtual methods
// stand in the order of the interface's table. Vst3Module loads the library and holds the factory;
// Vst3Instance creates a component from it, asks that for its processor and controller, and passes
// buffers, events and parameter changes to process. An instance must be destroyed before a module
// that unloads, because its destructor still calls code in the library.
bool is(const char* iid, const v3::Uid& known) {
    return std::memcmp(iid, known.data(), known.size()) == 0;
}

// The shared query_interface of the host objects: each answers to the base interface and to its
// own, and clears *obj for the rest. The pointer goes out as HostUnknown*, the same address that
// the get() methods hand over.
template <class Self>
v3::tresult answer(Self* self, const char* iid, const v3::Uid& own, void** obj) {
    if (is(iid, v3::kFUnknownIid) || is(iid, own)) {
        // The caller receives a reference of its own and owes a release. EventList, ParamQueue and
        // ParameterChanges return a constant 1 instead of counting, so their lifetime rests with
        // the test.
        self->add_ref();
        *obj = static_cast<HostUnknown*>(self);
        return v3::kResultOk;
    }
    *obj = nullptr;
    return v3::kNoInterface;
}

// The result carries its own reference, separate from the component's, which Vst3Instance releases
// in its destructor.
template <class Interface>
Interface* query(v3::IComponent* component, const v3::Uid& iid) {
    void* obj = nullptr;
    if (component->vtbl->unknown.query_interface(component, iid.data(), &obj) != v3::kResultOk) {
        throw std::runtime_error("interface missing");
    }
    return static_cast<Interface*>(obj);
}

}  // namespace

Vst3Module::Vst3Module(const std::string& path, Unloading unloading) : unloading_(unloading) {
    // RTLD_NOW resolves the library's undefined functions here, so a missing one fails the load
    // and not a later call. RTLD_LOCAL keeps its symbols out of the lookup for libraries loaded
    // afterwards.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) throw std::runtime_error(dlerror());
    auto entry = reinterpret_cast<bool (*)(void*)>(symbol("ModuleEntry"));
    auto get_factory = reinterpret_cast<v3::IPluginFactory3* (*)()>(symbol("GetPluginFactory"));
    // Both symbols are checked before entry runs, so a library that lacks either is rejected
    // without being entered. The factory is requested only after a successful entry.
    if (entry == nullptr || get_factory == nullptr || !entry(handle_)) {
        throw std::runtime_error("module entry missing");
    }
    factory_ = get_factory();
    if (factory_ == nullptr) throw std::runtime_error("no factory");
}

Vst3Module::~Vst3Module() {
    // The order matters: releasing the factory runs library code, so it comes before ModuleExit,
    // and dlclose comes last because it may unmap that code. A library without ModuleExit just
    // skips that step.
    factory_->vtbl->unknown.release(factory_);
    if (auto exit = reinterpret_cast<bool (*)()>(symbol("ModuleExit"))) exit();
    if (unloading_ == Unloading::unloaded_when_closed) dlclose(handle_);
}

void* Vst3Module::symbol(const char* name) const {
    return dlsym(handle_, name);
}

v3::tresult MemoryStream::query_interface(const char* iid, void** obj) {
    return answer(this, iid, v3::kIBStreamIid, obj);
}

// Reading at the end succeeds with a count of 0, so callers must look at *read and not at the
// result alone. With 10 bytes, position 8 and a request for 4, a chunk of 1 gives 1 byte and an
// unlimited chunk gives 2.
v3::tresult MemoryStream::read(void* buffer, int32_t size, int32_t* read) {
    const auto left = static_cast<int32_t>(bytes_.size() - position_);
    // The outer max turns a negative size into an empty read before n is cast to an unsigned
    // count.
    const int32_t n = std::max(0, std::min({size, left, chunk_}));
    std::memcpy(buffer, bytes_.data() + position_, static_cast<std::size_t>(n));
    position_ += static_cast<std::size_t>(n);
    if (read != nullptr) *read = n;
    return v3::kResultOk;
}

v3::tresult MemoryStream::write(void* buffer, int32_t size, int32_t* written) {
    if (fail_writes) return v3::kResultFalse;
    // Overwrites what lies under the position and grows the string for the rest. Writing 4 bytes
    // at position 8 of 10 replaces 2 and leaves 12. The position never passes the end, which keeps
    // this subtraction from wrapping.
    bytes_.replace(position_, std::min(bytes_.size() - position_, std::size_t(size)),
                   static_cast<const char*>(buffer), static_cast<std::size_t>(size));
    position_ += static_cast<std::size_t>(size);
    if (written != nullptr) *written = size;
    return v3::kResultOk;
}

v3::tresult MemoryStream::seek(int64_t position, int32_t mode, int64_t* result) {
    const int64_t base = mode == v3::kSeekCur   ? static_cast<int64_t>(position_)
                         : mode == v3::kSeekEnd ? static_cast<int64_t>(bytes_.size())
                                                : 0;
    // Targets outside the stream are clamped and still succeed. With 10 bytes, 5 past the end
    // gives 10, and 8 back from position 3 gives 0. read and write rely on this bound.
    const int64_t to = std::clamp<int64_t>(base + position, 0, static_cast<int64_t>(bytes_.size()));
    position_ = static_cast<std::size_t>(to);
    if (result != nullptr) *result = to;
    return v3::kResultOk;
}

v3::tresult MemoryStream::tell(int64_t* position) {
    if (position != nullptr) *position = static_cast<int64_t>(position_);
    return v3::kResultOk;
}

v3::tresult EventList::query_interface(const char* iid, void** obj) {
    return answer(this, iid, v3::kIEventListIid, obj);
}

int32_t EventList::get_event_count() {
    return static_cast<int32_t>(events_.size());
}

v3::tresult EventList::get_event(int32_t index, v3::Event* event) {
    if (index < 0 || index >= get_event_count() || event == nullptr) return v3::kInvalidArgument;
    *event = events_[static_cast<std::size_t>(index)];
    return v3::kResultOk;
}

// Events stay in the order they were added; nothing sorts them by sample offset, so a test that
// needs time order must add them that way.
v3::tresult EventList::add_event(v3::Event* event) {
    events_.push_back(*event);
    return v3::kResultOk;
}

void EventList::note_on(int32_t offset, int16_t pitch, float velocity) {
    v3::Event event{};
    event.sample_offset = offset;
    event.type = v3::kNoteOnEvent;
    // The fields are channel, pitch, tuning, velocity, length and note id; an id of -1 tells the
    // plug-in that the host assigns none.
    event.note_on = v3::NoteOnEvent{0, pitch, 0.0f, velocity, 0, -1};
    events_.push_back(event);
}

void EventList::note_off(int32_t offset, int16_t pitch) {
    v3::Event event{};
    event.sample_offset = offset;
    event.type = v3::kNoteOffEvent;
    // The order differs from note-on: here velocity and note id come before tuning.
    event.note_off = v3::NoteOffEvent{0, pitch, 0.0f, -1, 0.0f};
    events_.push_back(event);
}

v3::tresult ParamQueue::query_interface(const char* iid, void** obj) {
    return answer(this, iid, v3::kIParamValueQueueIid, obj);
}

v3::tresult ParamQueue::get_point(int32_t index, int32_t* offset, v3::ParamValue* value) {
    if (index < 0 || index >= get_point_count()) return v3::kInvalidArgument;
    *offset = points_[static_cast<std::size_t>(index)].first;
    *value = points_[static_cast<std::size_t>(index)].second;
    return v3::kResultOk;
}

// Points are appended as given, with no sorting and no merging of equal offsets, so the new index
// is the last one.
v3::tresult ParamQueue::add_point(int32_t offset, v3::ParamValue value, int32_t* index) {
    points_.emplace_back(offset, value);
    if (index != nullptr) *index = get_point_count() - 1;
    return v3::kResultOk;
}

v3::tresult ParameterChanges::query_interface(const char* iid, void** obj) {
    return answer(this, iid, v3::kIParameterChangesIid, obj);
}

// The pointer aims into queues_ and carries no added reference. A later set, add_parameter_data or
// clear may move or destroy the queue, so fetch it again after those.
v3::IParamValueQueue* ParameterChanges::get_parameter_data(int32_t index) {
    if (index < 0 || index >= get_parameter_count()) return nullptr;
    return reinterpret_cast<v3::IParamValueQueue*>(
        static_cast<HostUnknown*>(&queues_[static_cast<std::size_t>(index)]));
}

// Opens a new queue even when the id already has one. The same holds for set, so two calls for one
// parameter give two queues of one point each.
v3::IParamValueQueue* ParameterChanges::add_parameter_data(const v3::ParamID* id, int32_t* index) {
    queues_.emplace_back(*id);
    if (index != nullptr) *index = get_parameter_count() - 1;
    return get_parameter_data(get_parameter_count() - 1);
}

void ParameterChanges::set(v3::ParamID id, v3::ParamValue normalized, int32_t offset) {
    queues_.emplace_back(id);
    queues_.back().add_point(offset, normalized, nullptr);
}

v3::tresult ComponentHandler::query_interface(const char* iid, void** obj) {
    return answer(this, iid, v3::kIComponentHandlerIid, obj);
}

v3::tresult ComponentHandler::begin_edit(v3::ParamID id) {
    edits.push_back("begin " + std::to_string(id));
    return v3::kResultOk;
}

v3::tresult ComponentHandler::perform_edit(v3::ParamID id, v3::ParamValue normalized) {
    // std::to_string prints six decimals, so a value of 0.5 for id 7 is recorded as "value 7
    // 0.500000"; expectations must match that text.
    edits.push_back("value " + std::to_string(id) + " " + std::to_string(normalized));
    return v3::kResultOk;
}

v3::tresult ComponentHandler::end_edit(v3::ParamID id) {
    edits.push_back("end " + std::to_string(id));
    return v3::kResultOk;
}

v3::tresult RunLoop::query_interface(const char* iid, void** obj) {
    return answer(this, iid, v3::kIRunLoopIid, obj);
}

v3::tresult RunLoop::register_event_handler(v3::IEventHandler* handler, int fd) {
    // A handler can be registered once; a second attempt is refused before add_ref, so one
    // registration matches one reference.
    if (handler == nullptr || fd < 0 || handlers.count(handler) != 0) return v3::kInvalidArgument;
    handler->vtbl->unknown.add_ref(handler);
    handlers[handler] = fd;
    return v3::kResultOk;
}

v3::tresult RunLoop::unregister_event_handler(v3::IEventHandler* handler) {
    if (handlers.erase(handler) == 0) return v3::kInvalidArgument;
    // The map entry goes first and the reference last, since this release may destroy the handler.
    handler->vtbl->unknown.release(handler);
    return v3::kResultOk;
}

v3::tresult RunLoop::register_timer(v3::ITimerHandler* handler, uint64_t milliseconds) {
    if (handler == nullptr || milliseconds == 0 || timers.count(handler) != 0) {
        return v3::kInvalidArgument;
    }
    handler->vtbl->unknown.add_ref(handler);
    // The period is stored for tests to inspect; run calls the timer once per round whatever its
    // value.
    timers[handler] = milliseconds;
    return v3::kResultOk;
}

v3::tresult RunLoop::unregister_timer(v3::ITimerHandler* handler) {
    if (timers.erase(handler) == 0) return v3::kInvalidArgument;
    handler->vtbl->unknown.release(handler);
    return v3::kResultOk;
}

// Handlers may unregister from inside a call, so each round works on a copy.
void RunLoop::run(int turns) {
    for (int i = 0; i < turns; ++i) {
        const auto watched = handlers;
        for (const auto& [handler, fd] : watched) {
            // The copy may still list a handler that an earlier call in this round unregistered,
            // and perhaps destroyed, so the live map is asked first. The descriptor is not polled:
            // the handler is called whether or not there is data.
            if (handlers.count(handler) != 0) handler->vtbl->handler.on_fd_is_set(handler, fd);
        }
        // Copied after the descriptor handlers have run, so a timer that one of them registers is
        // already called in this round.
        const auto running = timers;
        for (const auto& [handler, period] : running) {
            if (timers.count(handler) != 0) handler->vtbl->handler.on_timer(handler);
        }
        // The pause lets real time pass between rounds: the default 20 turns take at least 100 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

v3::tresult PlugFrame::query_interface(const char* iid, void** obj) {
    // The reference is counted on the loop, not on the frame. Without a loop the request falls
    // through to answer, which reports no such interface.
    if (loop_ != nullptr && is(iid, v3::kIRunLoopIid)) return loop_->query_interface(iid, obj);
    return answer(this, iid, v3::kIPlugFrameIid, obj);
}

// Hosts give the view the size it asked for.
v3::tresult PlugFrame::resize_view(v3::IPlugView* view, v3::ViewRect* size) {
    if (view == nullptr || size == nullptr) return v3::kInvalidArgument;
    // Recorded before the view is called, so the request shows even when on_size fails; the caller
    // gets the view's own result.
    resizes.push_back(*size);
    return view->vtbl->view.on_size(view, size);
}

Outputs::Outputs(uint32_t frames, float fill)
    : samples(10, std::vector<float>(frames, fill)), pointers(10), buses(5) {
    // buses point into pointers, and pointers into samples, so none of the vectors may be resized
    // afterwards. A copied Outputs would still refer to the original's buffers.
    for (std::size_t i = 0; i < 10; ++i) pointers[i] = samples[i].data();
    for (std::size_t b = 0; b < 5; ++b) {
        buses[b].num_channels = 2;
        buses[b].silence_flags = 0;
        // Bus b takes entries 2b and 2b + 1, so bus 3 uses 6 and 7, the same layout that at()
        // reads.
        buses[b].channel_buffers32 = &pointers[b * 2];
    }
}

v3::ProcessContext playing_context(int64_t sample_position, double sample_rate, double tempo) {
    v3::ProcessContext context{};
    context.state = v3::kContextPlaying | v3::kContextTempoValid;
    // Of the optional fields only the tempo is flagged valid; those not set here stay zero.
    context.sample_rate = sample_rate;
    context.project_time_samples = sample_position;
    context.tempo = tempo;
    return context;
}

Vst3Instance::Vst3Instance(const Vst3Module& module) {
    void* obj = nullptr;
    v3::IPluginFactory3* factory = module.factory();
    // The 16 characters of the text serve directly as the 16-byte class id.
    if (factory->vtbl->factory.create_instance(factory, "DaxenKuBeatMach1",
                                               v3::kIComponentIid.data(), &obj) != v3::kResultOk) {
        throw std::runtime_error("create_instance failed");
    }
    component_ = static_cast<v3::IComponent*>(obj);
    processor_ = query<v3::IAudioProcessor>(component_, v3::kIAudioProcessorIid);
    controller_ = query<v3::IEditController>(component_, v3::kIEditControllerIid);
    component_->vtbl->base.initialize(component_, nullptr);
}

Vst3Instance::~Vst3Instance() {
    // Processing must end before terminate, and terminate must come before the three references
    // are given back.
    stop();
    component_->vtbl->base.terminate(component_);
    controller_->vtbl->unknown.release(controller_);
    processor_->vtbl->unknown.release(processor_);
    component_->vtbl->unknown.release(component_);
}

void Vst3Instance::start(double sample_rate, int32_t max_frames, int32_t mode) {
    v3::ProcessSetup setup{mode, v3::kSample32, max_frames, sample_rate};
    // The setup comes before activation because VST3 allows it only while the component is
    // inactive; processing is switched on last.
    processor_->vtbl->processor.setup_processing(processor_, &setup);
    component_->vtbl->component.set_active(component_, 1);
    processor_->vtbl->processor.set_processing(processor_, 1);
    active_ = true;
}

void Vst3Instance::stop() {
    // Makes stop harmless when nothing was started or it was already called, so the destructor can
    // call it unconditionally.
    if (!active_) return;
    processor_->vtbl->processor.set_processing(processor_, 0);
    component_->vtbl->component.set_active(component_, 0);
    active_ = false;
}

// The caller keeps frames within both the size of outputs and the maximum given to start; nothing
// here checks it. Missing events, changes or context reach the plug-in as null pointers, and there
// are no input buses.
v3::tresult Vst3Instance::process(Outputs& outputs, uint32_t frames, EventList* events,
                                  ParameterChanges* changes, v3::ProcessContext* context) {
    v3::ProcessData data{};
    data.process_mode = v3::kRealtime;
    data.symbolic_sample_size = v3::kSample32;
    data.num_samples = static_cast<int32_t>(frames);
    data.num_outputs = static_cast<int32_t>(outputs.buses.size());
    data.outputs = outputs.buses.data();
    data.input_parameter_changes = changes != nullptr ? changes->get() : nullptr;
    data.input_events = events != nullptr ? events->get() : nullptr;
    data.process_context = context;
    return processor_->vtbl->processor.process(processor_, &data);
}

std::string Vst3Instance::save() const {
    MemoryStream stream;
    if (component_->vtbl->component.get_state(component_, stream.get()) != v3::kResultOk) {
        throw std::runtime_error("get_state failed");
    }
    return stream.bytes();
}

// A refused stream comes back as a result code, whereas save throws on failure.
v3::tresult Vst3Instance::load(const std::string& bytes) const {
    MemoryStream stream(bytes);
    return component_->vtbl->component.set_state(component_, stream.get());
}

std::string state_stream(const std::string& document) {
    std::string stream(8, '\0');
    auto length = static_cast<uint64_t>(document.size());
    // Lowest byte first: a document of 300 bytes gives 0x2C, 0x01 and six zero bytes.
    for (auto& byte : stream) {
        byte = static_cast<char>(length & 0xFFu);
        length >>= 8;
    }
    return stream + document;
}

}  // namespace daxen::vst3test
