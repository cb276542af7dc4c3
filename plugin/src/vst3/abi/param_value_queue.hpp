// The changes of one parameter within a processing block, as timed points.
#pragma once

#include "vst3/abi/funknown.hpp"

namespace daxen::vst3abi {

extern "C" {

struct IParamValueQueueMethods {
    ParamID (*get_parameter_id)(void* self);
    int32_t (*get_point_count)(void* self);
    tresult (*get_point)(void* self, int32_t index, int32_t* sample_offset, ParamValue* value);
    tresult (*add_point)(void* self, int32_t sample_offset, ParamValue value, int32_t* index);
};

struct IParamValueQueueVtbl {
    FUnknownMethods unknown;
    IParamValueQueueMethods queue;
};
static_assert(sizeof(IParamValueQueueVtbl) == 56);

struct IParamValueQueue {
    const IParamValueQueueVtbl* vtbl;
};

}  // extern "C"

inline constexpr Uid kIParamValueQueueIid =
    make_uid(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA);

}  // namespace daxen::vst3abi
