// The method tables of the instance's interfaces and the calls every table shares.
#pragma once

#include <utility>

#include "vst3/abi/audio_processor.hpp"
#include "vst3/abi/component.hpp"
#include "vst3/abi/edit_controller.hpp"
#include "vst3/abi/process_context_requirements.hpp"
#include "vst3/vst3_plugin.hpp"

namespace daxen::vst3 {

extern const vst3abi::IComponentVtbl kComponentVtbl;
extern const vst3abi::IAudioProcessorVtbl kProcessorVtbl;
extern const vst3abi::IEditControllerVtbl kControllerVtbl;
extern const vst3abi::IProcessContextRequirementsVtbl kRequirementsVtbl;

// The reference-counting methods, the same on every face.
extern const vst3abi::FUnknownMethods kFaceUnknown;
// initialize and terminate, the same on the component and the controller.
extern const vst3abi::IPluginBaseMethods kFaceBase;

// Calls body(instance) for a host call on one of the faces and returns its result; returns
// `failure` for a null interface pointer or when the body throws. Nothing propagates into the
// host.
template <class Result, class Body>
Result guarded(void* self, Result failure, Body&& body) noexcept {
    try {
        if (self == nullptr) return failure;
        Vst3Plugin* owner = static_cast<Face*>(self)->owner;
        if (owner == nullptr) return failure;
        return std::forward<Body>(body)(*owner);
    } catch (...) {
        return failure;
    }
}

}  // namespace daxen::vst3
