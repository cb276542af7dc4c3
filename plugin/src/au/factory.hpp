// The interface record the exported music-device factory returns, and its operation types.
#pragma once

#include <cstdint>

#include "au/au_types.hpp"

namespace daxen::au {

// An operation found by selector; the caller casts it to the selector's signature.
using OperationPointer = void (*)();

extern "C" {

struct PlugInInterface {
    Status (*open)(void* self, void* component_instance);
    Status (*close)(void* self);
    OperationPointer (*lookup)(int16_t selector);
    void* reserved;
};

}  // extern "C"

// The operations' signatures, by selector; `self` is the record the factory returned.
using InitializeOp = Status (*)(void* self);
using UninitializeOp = Status (*)(void* self);
using GetPropertyInfoOp = Status (*)(void* self, uint32_t id, uint32_t scope, uint32_t element,
                                     uint32_t* size, bool* writable);
using GetPropertyOp = Status (*)(void* self, uint32_t id, uint32_t scope, uint32_t element,
                                 void* data, uint32_t* size);
using SetPropertyOp = Status (*)(void* self, uint32_t id, uint32_t scope, uint32_t element,
                                 const void* data, uint32_t size);
using AddPropertyListenerOp = Status (*)(void* self, uint32_t id, PropertyListener listener,
                                         void* user_data);
using GetParameterOp = Status (*)(void* self, uint32_t id, uint32_t scope, uint32_t element,
                                  float* value);
using SetParameterOp = Status (*)(void* self, uint32_t id, uint32_t scope, uint32_t element,
                                  float value, uint32_t offset);
using ResetOp = Status (*)(void* self, uint32_t scope, uint32_t element);
using RenderOp = Status (*)(void* self, uint32_t* action_flags, const TimeStamp* time,
                            uint32_t element, uint32_t frames, AudioBufferList* buffers);
using MidiEventOp = Status (*)(void* self, uint32_t status, uint32_t data1, uint32_t data2,
                               uint32_t offset);
using SysExOp = Status (*)(void* self, const uint8_t* data, uint32_t length);
using StartNoteOp = Status (*)(void* self, uint32_t instrument, uint32_t group,
                               uint32_t* note_instance, uint32_t offset, const NoteParams* params);
using StopNoteOp = Status (*)(void* self, uint32_t group, uint32_t note_instance, uint32_t offset);
using MidiEventListOp = Status (*)(void* self, uint32_t offset, const MidiEventList* list);
using IdleTimerOp = Status (*)(void* self);

}  // namespace daxen::au

extern "C" daxen::au::PlugInInterface* wrapAsAUV2_inst0Factory(
    const daxen::au::ComponentDescription* description);
