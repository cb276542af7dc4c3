// A minimal headless VST3 host for the tests: loads the bundle with dlopen, creates the class
// through its factory and drives one instance with memory streams, event lists, parameter
// changes and output buffers. The host-side objects are C++ classes with virtual methods, as
// hosts write them, so every call the plug-in makes into them crosses the same ABI as in a real
// host.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "vst3/abi/audio_processor.hpp"
#include "vst3/abi/component.hpp"
#include "vst3/abi/edit_controller.hpp"
#include "vst3/abi/plug_frame.hpp"
#include "vst3/abi/plugin_factory3.hpp"
#include "vst3/abi/run_loop.hpp"

namespace daxen::vst3test {

namespace v3 = daxen::vst3abi;

// Whether the module's destruction closes the library with dlclose, which unloads it when
// nothing else holds it.
enum class Unloading { kept_loaded, unloaded_when_closed };

// The library of the bundle the build produced, opened with dlopen and entered. It stays loaded
// for the rest of the process, as many hosts keep plug-in libraries, unless asked otherwise.
class Vst3Module {
  public:
    explicit Vst3Module(const std::string& path = DAXEN_VST3_LIBRARY,
                        Unloading unloading = Unloading::kept_loaded);
    explicit Vst3Module(Unloading unloading) : Vst3Module(DAXEN_VST3_LIBRARY, unloading) {}
    ~Vst3Module();
    Vst3Module(const Vst3Module&) = delete;
    Vst3Module& operator=(const Vst3Module&) = delete;

    // A factory from GetPluginFactory; the module releases it on destruction.
    v3::IPluginFactory3* factory() const { return factory_; }
    void* symbol(const char* name) const;

  private:
    void* handle_ = nullptr;
    v3::IPluginFactory3* factory_ = nullptr;
    Unloading unloading_;
};

// Host-side interfaces, declared the way C++ hosts declare them: pure virtual methods in the
// interface's order, no destructor.
struct HostUnknown {
    virtual v3::tresult query_interface(const char* iid, void** obj) = 0;
    virtual uint32_t add_ref() = 0;
    virtual uint32_t release() = 0;
};

// The byte stream of state saving and loading, in memory. Reads give at most `chunk` bytes.
class MemoryStream : public HostUnknown {
  public:
    explicit MemoryStream(std::string bytes = {}, int32_t chunk = INT32_MAX)
        : bytes_(std::move(bytes)), chunk_(chunk) {}
    v3::tresult query_interface(const char* iid, void** obj) override;
    uint32_t add_ref() override { return ++refs_; }
    uint32_t release() override { return --refs_; }
    virtual v3::tresult read(void* buffer, int32_t size, int32_t* read);
    virtual v3::tresult write(void* buffer, int32_t size, int32_t* written);
    virtual v3::tresult seek(int64_t position, int32_t mode, int64_t* result);
    virtual v3::tresult tell(int64_t* position);

    v3::IBStream* get() { return reinterpret_cast<v3::IBStream*>(static_cast<HostUnknown*>(this)); }
    const std::string& bytes() const { return bytes_; }
    int32_t refs() const { return refs_; }
    bool fail_writes = false;

  private:
    std::string bytes_;
    int32_t chunk_;
    std::size_t position_ = 0;
    int32_t refs_ = 1;
};

class EventList : public HostUnknown {
  public:
    v3::tresult query_interface(const char* iid, void** obj) override;
    uint32_t add_ref() override { return 1; }
    uint32_t release() override { return 1; }
    virtual int32_t get_event_count();
    virtual v3::tresult get_event(int32_t index, v3::Event* event);
    virtual v3::tresult add_event(v3::Event* event);

    void note_on(int32_t offset, int16_t pitch, float velocity = 1.0f);
    void note_off(int32_t offset, int16_t pitch);
    void clear() { events_.clear(); }
    v3::IEventList* get() {
        return reinterpret_cast<v3::IEventList*>(static_cast<HostUnknown*>(this));
    }

  private:
    std::vector<v3::Event> events_;
};

class ParamQueue : public HostUnknown {
  public:
    explicit ParamQueue(v3::ParamID id) : id_(id) {}
    v3::tresult query_interface(const char* iid, void** obj) override;
    uint32_t add_ref() override { return 1; }
    uint32_t release() override { return 1; }
    virtual v3::ParamID get_parameter_id() { return id_; }
    virtual int32_t get_point_count() { return static_cast<int32_t>(points_.size()); }
    virtual v3::tresult get_point(int32_t index, int32_t* offset, v3::ParamValue* value);
    virtual v3::tresult add_point(int32_t offset, v3::ParamValue value, int32_t* index);

  private:
    v3::ParamID id_;
    std::vector<std::pair<int32_t, v3::ParamValue>> points_;
};

class ParameterChanges : public HostUnknown {
  public:
    v3::tresult query_interface(const char* iid, void** obj) override;
    uint32_t add_ref() override { return 1; }
    uint32_t release() override { return 1; }
    virtual int32_t get_parameter_count() { return static_cast<int32_t>(queues_.size()); }
    virtual v3::IParamValueQueue* get_parameter_data(int32_t index);
    virtual v3::IParamValueQueue* add_parameter_data(const v3::ParamID* id, int32_t* index);

    // One change of one parameter at a sample offset.
    void set(v3::ParamID id, v3::ParamValue normalized, int32_t offset = 0);
    void clear() { queues_.clear(); }
    v3::IParameterChanges* get() {
        return reinterpret_cast<v3::IParameterChanges*>(static_cast<HostUnknown*>(this));
    }

  private:
    std::vector<ParamQueue> queues_;
};

// Counts the restart requests the plug-in makes and records its edits.
class ComponentHandler : public HostUnknown {
  public:
    v3::tresult query_interface(const char* iid, void** obj) override;
    uint32_t add_ref() override { return ++refs; }
    uint32_t release() override { return --refs; }
    virtual v3::tresult begin_edit(v3::ParamID id);
    virtual v3::tresult perform_edit(v3::ParamID id, v3::ParamValue normalized);
    virtual v3::tresult end_edit(v3::ParamID id);
    virtual v3::tresult restart_component(int32_t flags) {
        restart_flags.push_back(flags);
        return v3::kResultOk;
    }
    v3::IComponentHandler* get() {
        return reinterpret_cast<v3::IComponentHandler*>(static_cast<HostUnknown*>(this));
    }
    int32_t refs = 1;
    std::vector<int32_t> restart_flags;
    std::vector<std::string> edits;  // "begin <id>", "value <id> <normalized>", "end <id>"
};

// The host's event loop on Linux, turned by the test: it keeps the plug-in's descriptor and
// timer handlers (with a reference each, as hosts hold them) and calls them in run.
class RunLoop : public HostUnknown {
  public:
    v3::tresult query_interface(const char* iid, void** obj) override;
    uint32_t add_ref() override { return ++refs; }
    uint32_t release() override { return --refs; }
    virtual v3::tresult register_event_handler(v3::IEventHandler* handler, int fd);
    virtual v3::tresult unregister_event_handler(v3::IEventHandler* handler);
    virtual v3::tresult register_timer(v3::ITimerHandler* handler, uint64_t milliseconds);
    virtual v3::tresult unregister_timer(v3::ITimerHandler* handler);

    // `turns` rounds of every handler and every timer, 5 ms apart.
    void run(int turns = 20);
    v3::IRunLoop* get() { return reinterpret_cast<v3::IRunLoop*>(static_cast<HostUnknown*>(this)); }

    int32_t refs = 1;
    std::map<v3::IEventHandler*, int> handlers;
    std::map<v3::ITimerHandler*, uint64_t> timers;
};

// The frame a host gives a view: it answers the run loop (none when `loop` is null) and
// resizes the view when asked.
class PlugFrame : public HostUnknown {
  public:
    explicit PlugFrame(RunLoop* loop) : loop_(loop) {}
    v3::tresult query_interface(const char* iid, void** obj) override;
    uint32_t add_ref() override { return ++refs; }
    uint32_t release() override { return --refs; }
    virtual v3::tresult resize_view(v3::IPlugView* view, v3::ViewRect* size);
    v3::IPlugFrame* get() {
        return reinterpret_cast<v3::IPlugFrame*>(static_cast<HostUnknown*>(this));
    }

    int32_t refs = 1;
    std::vector<v3::ViewRect> resizes;

  private:
    RunLoop* loop_;
};

// Five stereo outputs of `frames` samples, filled with `fill` so that untouched samples show.
struct Outputs {
    explicit Outputs(uint32_t frames, float fill = 0.5f);
    std::vector<std::vector<float>> samples;  // bus * 2 + channel
    std::vector<float*> pointers;
    std::vector<v3::AudioBusBuffers> buses;
    float at(uint32_t bus, uint32_t channel, uint32_t frame) const {
        return samples[bus * 2 + channel][frame];
    }
};

// A playing transport at a sample position.
v3::ProcessContext playing_context(int64_t sample_position, double sample_rate,
                                   double tempo = 120.0);

// One instance created through the factory as a component, with its processor and controller.
class Vst3Instance {
  public:
    explicit Vst3Instance(const Vst3Module& module);
    ~Vst3Instance();
    Vst3Instance(const Vst3Instance&) = delete;
    Vst3Instance& operator=(const Vst3Instance&) = delete;

    v3::IComponent* component() const { return component_; }
    v3::IAudioProcessor* processor() const { return processor_; }
    v3::IEditController* controller() const { return controller_; }

    // setup_processing, set_active(true), set_processing(true).
    void start(double sample_rate = 44100.0, int32_t max_frames = 4096,
               int32_t mode = v3::kRealtime);
    void stop();

    v3::tresult process(Outputs& outputs, uint32_t frames, EventList* events = nullptr,
                        ParameterChanges* changes = nullptr, v3::ProcessContext* context = nullptr);

    // The component state: the 8-byte length and the document.
    std::string save() const;
    v3::tresult load(const std::string& stream) const;

  private:
    v3::IComponent* component_ = nullptr;
    v3::IAudioProcessor* processor_ = nullptr;
    v3::IEditController* controller_ = nullptr;
    bool active_ = false;
};

// The 8-byte little-endian length prefix followed by the document.
std::string state_stream(const std::string& document);

inline constexpr v3::ParamID kSoundId = 109627663;
inline constexpr v3::ParamID kBeatId = 3019702;
inline constexpr v3::ParamID kDrumsId = 95864205;

}  // namespace daxen::vst3test
