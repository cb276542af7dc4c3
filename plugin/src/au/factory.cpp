// The exported music-device factory: the interface record, open and close, and the lookup
// of every operation by its selector.
#include <cstdio>
#include <exception>
#include <memory>
#include <new>

#include "au/adapter.hpp"
#include "au/factory.hpp"
#include "au/own_clap_entry.hpp"

namespace daxen::au {

namespace {

// What the factory hands out: the interface record first, so that its address is the
// instance's, then the registered identity and, once opened, the adapter.
struct Instance {
    PlugInInterface interface;
    ComponentDescription description;
    std::unique_ptr<Adapter> adapter;
};

Adapter* adapter_of(void* self) {
    auto* instance = static_cast<Instance*>(self);
    return instance ? instance->adapter.get() : nullptr;
}

// Runs one operation; no exception leaves through the C interface.
template <typename Call>
Status guarded(void* self, Call call) noexcept {
    Adapter* adapter = adapter_of(self);
    if (!adapter) return kErrUninitialized;
    try {
        return call(*adapter);
    } catch (const std::bad_alloc&) {
        return kErrGeneric;
    } catch (...) {
        return kErrGeneric;
    }
}

Status op_open(void* self, void* component_instance) noexcept {
    auto* instance = static_cast<Instance*>(self);
    try {
        std::string path, error;
        const clapabi::PluginEntry* entry = own_clap_entry(path, error);
        if (!entry) {
            std::printf("[ERROR] %s\n", error.c_str());
            std::fflush(stdout);
            return kErrFailedInitialization;
        }
        // The three fixed arguments: the plug-in's name, no id, the first descriptor.
        instance->adapter = std::make_unique<Adapter>(instance->description, entry, path,
                                                      "Daxen-Ku", std::string(), 0);
    } catch (...) {
        std::printf("[ERROR] cannot construct the instance\n");
        std::fflush(stdout);
        return kErrFailedInitialization;
    }
    instance->adapter->set_instance_handle(component_instance);
    return instance->adapter->status();
}

Status op_close(void* self) noexcept {
    delete static_cast<Instance*>(self);
    return kNoErr;
}

Status op_initialize(void* self) noexcept {
    return guarded(self, [](Adapter& a) { return a.initialize(); });
}
Status op_uninitialize(void* self) noexcept {
    return guarded(self, [](Adapter& a) { return a.uninitialize(); });
}
Status op_get_property_info(void* self, uint32_t id, uint32_t scope, uint32_t element,
                            uint32_t* size, bool* writable) noexcept {
    return guarded(self, [&](Adapter& a) {
        return a.get_property_info(id, Scope(scope), element, size, writable);
    });
}
Status op_get_property(void* self, uint32_t id, uint32_t scope, uint32_t element, void* data,
                       uint32_t* size) noexcept {
    return guarded(
        self, [&](Adapter& a) { return a.get_property(id, Scope(scope), element, data, size); });
}
Status op_set_property(void* self, uint32_t id, uint32_t scope, uint32_t element, const void* data,
                       uint32_t size) noexcept {
    return guarded(
        self, [&](Adapter& a) { return a.set_property(id, Scope(scope), element, data, size); });
}
Status op_add_property_listener(void* self, uint32_t id, PropertyListener listener,
                                void* user_data) noexcept {
    return guarded(self,
                   [&](Adapter& a) { return a.add_property_listener(id, listener, user_data); });
}
Status op_get_parameter(void* self, uint32_t id, uint32_t scope, uint32_t element,
                        float* value) noexcept {
    return guarded(self,
                   [&](Adapter& a) { return a.get_parameter(id, Scope(scope), element, value); });
}
Status op_set_parameter(void* self, uint32_t id, uint32_t scope, uint32_t element, float value,
                        uint32_t offset) noexcept {
    return guarded(self, [&](Adapter& a) {
        return a.set_parameter(id, Scope(scope), element, value, offset);
    });
}
Status op_reset(void* self, uint32_t, uint32_t) noexcept {
    return guarded(self, [](Adapter& a) { return a.reset(); });
}
Status op_render(void* self, uint32_t* flags, const TimeStamp* time, uint32_t element,
                 uint32_t frames, AudioBufferList* buffers) noexcept {
    Adapter* adapter = adapter_of(self);
    if (!adapter) return kErrUninitialized;
    if (!time) return kErrInvalidPropertyValue;
    return adapter->render(flags, *time, element, frames, buffers);
}
Status op_midi_event(void* self, uint32_t status, uint32_t data1, uint32_t data2,
                     uint32_t offset) noexcept {
    return guarded(self, [&](Adapter& a) { return a.midi_event(status, data1, data2, offset); });
}
Status op_sysex(void* self, const uint8_t* data, uint32_t length) noexcept {
    return guarded(self, [&](Adapter& a) { return a.sysex(data, length); });
}
Status op_start_note(void* self, uint32_t instrument, uint32_t group, uint32_t* note_instance,
                     uint32_t offset, const NoteParams* params) noexcept {
    return guarded(self, [&](Adapter& a) {
        if (!params) return kErrInvalidPropertyValue;
        return a.start_note(instrument, group, note_instance, offset, *params);
    });
}
Status op_stop_note(void* self, uint32_t group, uint32_t note_instance, uint32_t offset) noexcept {
    return guarded(self, [&](Adapter& a) { return a.stop_note(group, note_instance, offset); });
}
Status op_midi_event_list(void* self, uint32_t offset, const MidiEventList* list) noexcept {
    return guarded(self, [&](Adapter& a) {
        if (!list) return kErrInvalidPropertyValue;
        return a.midi_event_list(offset, *list);
    });
}
Status op_idle_timer(void* self) noexcept {
    return guarded(self, [](Adapter& a) {
        a.idle();
        return kNoErr;
    });
}

template <typename F>
OperationPointer as_operation(F* f) {
    return reinterpret_cast<OperationPointer>(f);
}

OperationPointer op_lookup(int16_t selector) noexcept {
    switch (selector) {
        case kSelInitialize:
            return as_operation(op_initialize);
        case kSelUninitialize:
            return as_operation(op_uninitialize);
        case kSelGetPropertyInfo:
            return as_operation(op_get_property_info);
        case kSelGetProperty:
            return as_operation(op_get_property);
        case kSelSetProperty:
            return as_operation(op_set_property);
        case kSelAddPropertyListener:
            return as_operation(op_add_property_listener);
        case kSelGetParameter:
            return as_operation(op_get_parameter);
        case kSelSetParameter:
            return as_operation(op_set_parameter);
        case kSelReset:
            return as_operation(op_reset);
        case kSelRender:
            return as_operation(op_render);
        case kSelMidiEvent:
            return as_operation(op_midi_event);
        case kSelSysEx:
            return as_operation(op_sysex);
        case kSelStartNote:
            return as_operation(op_start_note);
        case kSelStopNote:
            return as_operation(op_stop_note);
        case kSelMidiEventList:
            return as_operation(op_midi_event_list);
        case kSelIdleTimer:
            return as_operation(op_idle_timer);
        default:
            return nullptr;
    }
}

}  // namespace

}  // namespace daxen::au

extern "C" __attribute__((visibility("default"))) daxen::au::PlugInInterface*
wrapAsAUV2_inst0Factory(const daxen::au::ComponentDescription* description) {
    using namespace daxen::au;
    auto* instance = new (std::nothrow) Instance{};
    if (!instance) return nullptr;
    instance->interface = PlugInInterface{op_open, op_close, op_lookup, nullptr};
    if (description) instance->description = *description;
    return &instance->interface;
}
