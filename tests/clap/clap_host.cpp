// A minimal headless CLAP host for the tests: loads the bundle through clap_entry alone and
// drives one instance with memory streams, event lists and output buffers.
#include "clap_host.hpp"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string_view>

namespace daxen::testing {
namespace {

// Plays the host's side of the CLAP C interface. LoadedBundle opens the library, initialises the
// entry and finds the factory; Instance creates a plug-in from it and takes it through activation,
// processing and destruction, so a bundle must outlive its instances. Callbacks get their object
// back from an untyped pointer, ctx or host_data, which must hold exactly the type they cast to.
// TestHost records the plug-in's requests under a mutex, while EventList and Outputs own the
// memory a process call points into.
const abi::Host kBareHost{abi::kVersion, nullptr, "daxen test host", "test",  "",
                          "1.0",         nullptr, nullptr,           nullptr, nullptr};

// Borrows the data, so the string must outlive the load call. position never passes the end of the
// data.
struct ReadContext {
    const std::string* data;
    uint64_t position;
    uint64_t chunk;
};

// Hands out at most chunk bytes per call, so the plug-in has to cope with short reads. With 10
// bytes, a chunk of 4 and a large buffer, the calls return 4, 4, 2 and then 0 for the end.
int64_t read_memory(const abi::InputStream* stream, void* buffer, uint64_t size) {
    auto* context = static_cast<ReadContext*>(stream->ctx);
    const uint64_t left = context->data->size() - context->position;
    const uint64_t count = std::min({size, left, context->chunk});
    std::memcpy(buffer, context->data->data() + context->position, count);
    context->position += count;
    return static_cast<int64_t>(count);
}

int64_t write_memory(const abi::OutputStream* stream, const void* buffer, uint64_t size) {
    static_cast<std::string*>(stream->ctx)->append(static_cast<const char*>(buffer), size);
    return static_cast<int64_t>(size);
}

// ctx is the headers_ vector that EventList::list stored there.
uint32_t list_size(const abi::InputEvents* list) {
    return static_cast<uint32_t>(
        static_cast<const std::vector<const abi::EventHeader*>*>(list->ctx)->size());
}

const abi::EventHeader* list_get(const abi::InputEvents* list, uint32_t index) {
    const auto& headers = *static_cast<const std::vector<const abi::EventHeader*>*>(list->ctx);
    return index < headers.size() ? headers[index] : nullptr;
}

// Gives each event a byte block of its own, since the event types differ in size. When storage
// grows, the blocks are moved as vectors and their bytes stay at the same address.
template <class Event>
Event* append(std::vector<std::vector<unsigned char>>& storage, uint16_t type, uint32_t time) {
    // Zero-filled, so members the callers leave alone have a defined value.
    storage.emplace_back(sizeof(Event), 0);
    auto* event = reinterpret_cast<Event*>(storage.back().data());
    event->header = {sizeof(Event), time, abi::kCoreEventSpaceId, type, 0};
    return event;
}

}  // namespace

LoadedBundle::LoadedBundle(Unloading unloading, const std::string& path) {
    // RTLD_NODELETE keeps the library and its static state in the process after dlclose. Without
    // it, closing the last handle allows a real unload, and the next load starts afresh.
    const int keep = unloading == Unloading::kept_loaded ? RTLD_NODELETE : 0;
    // RTLD_NOW resolves the symbols here, so a missing function shows up as a failed load and not
    // in the middle of a test.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | keep);
    if (handle_ == nullptr) throw std::runtime_error(std::string("dlopen: ") + dlerror());
    entry_ = static_cast<const abi::PluginEntry*>(dlsym(handle_, "clap_entry"));
    if (entry_ == nullptr) throw std::runtime_error("no clap_entry");
    // CLAP requires init before the factory is requested.
    entry_->init(path.c_str());
    factory_ = static_cast<const abi::PluginFactory*>(entry_->get_factory("clap.plugin-factory"));
    if (factory_ == nullptr) throw std::runtime_error("no plug-in factory");
}

LoadedBundle::~LoadedBundle() {
    // deinit is code inside the library, so it has to run before dlclose.
    entry_->deinit();
    dlclose(handle_);
}

const abi::PluginDescriptor& LoadedBundle::descriptor() const {
    return *factory_->get_plugin_descriptor(factory_, 0);
}

// The record is static, so a plug-in may keep the pointer for its whole life.
const abi::Host* bare_host() {
    return &kBareHost;
}

TestHost::TestHost(Offers offers) : offers_(offers) {
    host_ = kBareHost;
    // Lets the static callbacks find this object, which must therefore stay at its address while a
    // plug-in uses the host.
    host_.host_data = this;
    host_.get_extension = &TestHost::get_extension;
    host_.request_callback = [](const abi::Host* host) {
        TestHost& me = self(host);
        // Requests may come from several threads, so the record is changed under the lock.
        const std::lock_guard lock(me.mutex_);
        ++me.record_.callbacks_requested;
    };
}

TestHost& TestHost::self(const abi::Host* host) {
    return *static_cast<TestHost*>(host->host_data);
}

// Returns a copy made under the lock, so a test can read it while the plug-in goes on calling.
TestHost::Record TestHost::record() const {
    const std::lock_guard lock(mutex_);
    return record_;
}

// The function tables are static and shared by all TestHost objects; the host pointer passed to a
// callback decides whose record changes. offers_ determines which tables a plug-in gets to see.
const void* TestHost::get_extension(const abi::Host* host, const char* id) {
    static const abi::HostLog log{
        [](const abi::Host* h, abi::LogSeverity severity, const char* message) {
            TestHost& me = self(h);
            const std::lock_guard lock(me.mutex_);
            // A std::string cannot be built from a null pointer, so a null message is recorded as
            // visible text.
            me.record_.logs.emplace_back(severity, message != nullptr ? message : "<null>");
        }};
    // Both questions, main thread and audio thread, get the same answer, set by wrong_thread. The
    // calling thread is not examined.
    static const abi::HostThreadCheck thread_check{[](const abi::Host* h) {
                                                       TestHost& me = self(h);
                                                       const std::lock_guard lock(me.mutex_);
                                                       ++me.record_.thread_checks;
                                                       return !me.offers_.wrong_thread;
                                                   },
                                                   [](const abi::Host* h) {
                                                       TestHost& me = self(h);
                                                       const std::lock_guard lock(me.mutex_);
                                                       ++me.record_.thread_checks;
                                                       return !me.offers_.wrong_thread;
                                                   }};
    static const abi::HostTail tail{[](const abi::Host* h) {
        TestHost& me = self(h);
        const std::lock_guard lock(me.mutex_);
        ++me.record_.tail_changes;
    }};
    static const abi::HostParams params{[](const abi::Host* h, uint32_t flags) {
                                            TestHost& me = self(h);
                                            const std::lock_guard lock(me.mutex_);
                                            me.record_.rescans.push_back(flags);
                                        },
                                        [](const abi::Host*, abi::Id, uint32_t) {},
                                        [](const abi::Host*) {}};
    const TestHost& me = self(host);
    // A string_view must not be built from a null pointer, so a null id becomes empty text.
    const std::string_view wanted = id != nullptr ? id : "";
    if (wanted == abi::kExtLog && me.offers_.log) return &log;
    if (wanted == abi::kExtThreadCheck && me.offers_.thread_check) return &thread_check;
    if (wanted == abi::kExtTail && me.offers_.tail) return &tail;
    if (wanted == abi::kExtParams && me.offers_.params) return &params;
    return nullptr;
}

void EventList::note(uint16_t type, uint32_t time, int16_t key, double velocity) {
    auto* event = append<abi::EventNote>(storage_, type, time);
    // -1 means that no note id is given; the note is known by port, channel and key.
    event->note_id = -1;
    event->port_index = 0;
    event->channel = 0;
    event->key = key;
    event->velocity = velocity;
}

void EventList::midi(uint32_t time, uint8_t status, uint8_t data1, uint8_t data2) {
    auto* event = append<abi::EventMidi>(storage_, abi::kEventMidi, time);
    event->port_index = 0;
    event->data[0] = status;
    event->data[1] = data1;
    event->data[2] = data2;
}

void EventList::param(uint32_t time, abi::Id id, double value) {
    auto* event = append<abi::EventParamValue>(storage_, abi::kEventParamValue, time);
    event->param_id = id;
    event->cookie = nullptr;
    // In CLAP, -1 for note, port, channel and key is a wildcard: the value applies to the
    // parameter as a whole.
    event->note_id = -1;
    event->port_index = -1;
    event->channel = -1;
    event->key = -1;
    event->value = value;
}

void EventList::modulation(uint32_t time, abi::Id id, double amount, int32_t note_id) {
    auto* event = append<abi::EventParamMod>(storage_, abi::kEventParamMod, time);
    event->param_id = id;
    event->cookie = nullptr;
    // Passed through so that a test can aim at a single note; the other address fields stay
    // wildcards.
    event->note_id = note_id;
    event->port_index = -1;
    event->channel = -1;
    event->key = -1;
    event->amount = amount;
}

// Rebuilds the header pointers on each call, so events added since the last one are included.
// Events keep the order in which they were added, and CLAP expects ascending times. The result
// points into this object and must not outlive it.
const abi::InputEvents* EventList::list() {
    headers_.clear();
    for (const auto& bytes : storage_) {
        headers_.push_back(reinterpret_cast<const abi::EventHeader*>(bytes.data()));
    }
    list_ = {&headers_, list_size, list_get};
    return &list_;
}

// Ten channels are always allocated, enough for the mix and four stereo stems, so stem_ports must
// not exceed 4. A recognisable fill value lets a test see which samples were written.
Outputs::Outputs(uint32_t frames, uint32_t stem_ports, float fill)
    : samples(10, std::vector<float>(frames, fill)), pointers(10), buffers(1 + stem_ports) {
    for (std::size_t i = 0; i < samples.size(); ++i) pointers[i] = samples[i].data();
    for (std::size_t port = 0; port < buffers.size(); ++port) {
        // Port p uses channels 2p and 2p + 1, so port 4 takes 8 and 9. The pointers lead into this
        // object's own vectors; a copy would still refer to the original.
        buffers[port] = {&pointers[port * 2], nullptr, 2, 0, 0};
    }
}

abi::EventTransport playing_transport(int64_t sample_position, double sample_rate, double tempo) {
    abi::EventTransport transport{};
    transport.header = {sizeof transport, 0, abi::kCoreEventSpaceId, abi::kEventTransport, 0};
    transport.flags =
        abi::kTransportIsPlaying | abi::kTransportHasTempo | abi::kTransportHasSecondsTimeline;
    transport.tempo = tempo;
    // CLAP stores seconds as a fixed-point integer: sample 24000 at 48000 Hz is 0.5 s, which gives
    // half of kSecTimeFactor.
    transport.song_pos_seconds = std::llround(static_cast<double>(sample_position) / sample_rate *
                                              static_cast<double>(abi::kSecTimeFactor));
    transport.tsig_num = 4;
    transport.tsig_denom = 4;
    return transport;
}

Instance::Instance(const LoadedBundle& bundle, const abi::Host* host) {
    plugin_ = bundle.factory().create_plugin(&bundle.factory(), host, bundle.descriptor().id);
    // init has to succeed before extensions are requested; the short circuit keeps it from being
    // called on null.
    if (plugin_ == nullptr || !plugin_->init(plugin_)) throw std::runtime_error("create failed");
    params_ = extension<abi::PluginParams>("clap.params");
    state_ = extension<abi::PluginState>("clap.state");
    if (params_ == nullptr || state_ == nullptr) throw std::runtime_error("missing extensions");
}

Instance::~Instance() {
    // CLAP allows destroy only on an inactive plug-in.
    deactivate();
    plugin_->destroy(plugin_);
}

bool Instance::activate(double sample_rate, uint32_t max_frames) {
    active_ = plugin_->activate(plugin_, sample_rate, 1, max_frames);
    // If activate succeeds but start_processing fails, the result is false while active_ stays
    // true, so that deactivate still undoes the first step.
    processing_ = active_ && plugin_->start_processing(plugin_);
    return processing_;
}

// Undoes activate in reverse order. The flags limit it to the steps that succeeded, so a second
// call does nothing.
void Instance::deactivate() {
    if (processing_) plugin_->stop_processing(plugin_);
    if (active_) plugin_->deactivate(plugin_);
    active_ = processing_ = false;
}

// frames must fit both the length of the output buffers and the maximum given to activate; neither
// is checked here.
abi::ProcessStatus Instance::process(Outputs& outputs, uint32_t frames, EventList* events,
                                     const abi::EventTransport* transport) {
    // Stands in when no events are passed, so the plug-in gets a valid empty list and not null. It
    // has to live until process returns.
    EventList none;
    abi::Process process{};
    // -1 tells the plug-in that no steady sample counter is available.
    process.steady_time = -1;
    process.frames_count = frames;
    process.transport = transport;
    process.audio_outputs = outputs.buffers.data();
    process.audio_outputs_count = static_cast<uint32_t>(outputs.buffers.size());
    process.in_events = events != nullptr ? events->list() : none.list();
    return plugin_->process(plugin_, &process);
}

double Instance::value(abi::Id id) const {
    // Starting from NaN exposes a plug-in that reports success without writing: NaN equals
    // nothing, so a comparison fails.
    double value = std::nan("");
    if (!params_->get_value(plugin_, id, &value)) throw std::runtime_error("get_value failed");
    return value;
}

std::string Instance::text(abi::Id id, double value) const {
    char buffer[256] = {};
    // A refusal comes back as text and not as an exception, so a test can compare it like another
    // result.
    if (!params_->value_to_text(plugin_, id, value, buffer, sizeof buffer)) return "<failed>";
    return buffer;
}

std::string Instance::save() const {
    std::string bytes;
    const abi::OutputStream stream{&bytes, write_memory};
    if (!state_->save(plugin_, &stream)) throw std::runtime_error("save failed");
    return bytes;
}

bool Instance::load(const std::string& stream_bytes, uint64_t chunk) const {
    ReadContext context{&stream_bytes, 0, chunk};
    const abi::InputStream stream{&context, read_memory};
    return state_->load(plugin_, &stream);
}

bool Instance::load_document(const std::string& document) const {
    return load(state_stream(document));
}

// Puts the document's length in front as eight bytes, lowest first. A document of 300 bytes,
// 0x012C, starts with 2C 01 and six zero bytes.
std::string state_stream(const std::string& document) {
    std::string bytes(8, '\0');
    uint64_t length = document.size();
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>((length >> (8 * i)) & 0xFF);
    return bytes + document;
}

}  // namespace daxen::testing
