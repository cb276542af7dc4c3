// The parameter changes of a processing block: one value queue per changed parameter.
#pragma once

#include "vst3/abi/param_value_queue.hpp"

namespace daxen::vst3abi {

extern "C" {

struct IParameterChangesMethods {
    int32_t (*get_parameter_count)(void* self);
    IParamValueQueue* (*get_parameter_data)(void* self, int32_t index);
    IParamValueQueue* (*add_parameter_data)(void* self, const ParamID* id, int32_t* index);
};

struct IParameterChangesVtbl {
    FUnknownMethods unknown;
    IParameterChangesMethods changes;
};
static_assert(sizeof(IParameterChangesVtbl) == 48);

struct IParameterChanges {
    const IParameterChangesVtbl* vtbl;
};

}  // extern "C"

inline constexpr Uid kIParameterChangesIid =
    make_uid(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D);

}  // namespace daxen::vst3abi
