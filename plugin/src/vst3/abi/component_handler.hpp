// The host's side of the edit controller: edits made by the plug-in and restart requests.
#pragma once

#include "vst3/abi/funknown.hpp"

namespace daxen::vst3abi {

extern "C" {

struct IComponentHandlerMethods {
    tresult (*begin_edit)(void* self, ParamID id);
    tresult (*perform_edit)(void* self, ParamID id, ParamValue normalized);
    tresult (*end_edit)(void* self, ParamID id);
    tresult (*restart_component)(void* self, int32_t flags);
};

struct IComponentHandlerVtbl {
    FUnknownMethods unknown;
    IComponentHandlerMethods handler;
};
static_assert(sizeof(IComponentHandlerVtbl) == 56);

struct IComponentHandler {
    const IComponentHandlerVtbl* vtbl;
};

}  // extern "C"

// Flags of restart_component.
inline constexpr int32_t kReloadComponent = 1 << 0;
inline constexpr int32_t kIoChanged = 1 << 1;
inline constexpr int32_t kParamValuesChanged = 1 << 2;
inline constexpr int32_t kLatencyChanged = 1 << 3;
inline constexpr int32_t kParamTitlesChanged = 1 << 4;

inline constexpr Uid kIComponentHandlerIid =
    make_uid(0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6);

}  // namespace daxen::vst3abi
