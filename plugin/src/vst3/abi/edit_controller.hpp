// The edit controller interface: parameter information, conversions, texts and state.
#pragma once

#include "vst3/abi/bstream.hpp"
#include "vst3/abi/component_handler.hpp"
#include "vst3/abi/plugin_base.hpp"

namespace daxen::vst3abi {

extern "C" {

// Describes a plug-in's parameters to the host and gives it the calls to convert, display, read
// and set them. The host walks the indices below get_parameter_count to collect a ParameterInfo
// for each, and from then on addresses a parameter by the id found there, not by its index. Values
// cross this interface in normalized form, from 0 to 1, except where a method name says plain.
struct ParameterInfo {
    ParamID id;
    String128 title;
    String128 short_title;
    String128 units;
    // The steps lie between the values, so n steps mean n + 1 values: an on/off switch has 1.
    int32_t step_count;  // 0 for continuous, else the number of steps
    ParamValue default_normalized_value;
    UnitID unit_id;
    int32_t flags;
};
// The id and three 256-byte texts end at 4 + 768 = 772, and step_count brings that to 776, a
// multiple of 8, so the double needs no padding before it.
static_assert(sizeof(ParameterInfo) == 792);
static_assert(offsetof(ParameterInfo, title) == 4);
static_assert(offsetof(ParameterInfo, short_title) == 260);
static_assert(offsetof(ParameterInfo, units) == 516);
static_assert(offsetof(ParameterInfo, step_count) == 772);
static_assert(offsetof(ParameterInfo, default_normalized_value) == 776);
static_assert(offsetof(ParameterInfo, unit_id) == 784);
static_assert(offsetof(ParameterInfo, flags) == 788);

struct IEditControllerMethods {
    // Takes the stream that the component's get_state wrote, so that the controller can show the
    // same values; the next two methods carry the controller's own state.
    tresult (*set_component_state)(void* self, IBStream* state);
    tresult (*set_state)(void* self, IBStream* state);
    tresult (*get_state)(void* self, IBStream* state);
    int32_t (*get_parameter_count)(void* self);
    tresult (*get_parameter_info)(void* self, int32_t index, ParameterInfo* info);
    // The caller provides the 128 units of string, and the pointer carries no size, so the text
    // must fit in 127 units plus its terminating zero.
    tresult (*get_param_string_by_value)(void* self, ParamID id, ParamValue normalized,
                                         TChar* string);  // String128
    tresult (*get_param_value_by_string)(void* self, ParamID id, TChar* string,
                                         ParamValue* normalized);
    // This and the next two return the value itself, which leaves no result code to report an
    // unknown id.
    ParamValue (*normalized_param_to_plain)(void* self, ParamID id, ParamValue normalized);
    ParamValue (*plain_param_to_normalized)(void* self, ParamID id, ParamValue plain);
    ParamValue (*get_param_normalized)(void* self, ParamID id);
    tresult (*set_param_normalized)(void* self, ParamID id, ParamValue normalized);
    tresult (*set_component_handler)(void* self, IComponentHandler* handler);
    void* (*create_view)(void* self, FIDString name);
};
static_assert(sizeof(IEditControllerMethods) == 104);

struct IEditControllerVtbl {
    FUnknownMethods unknown;
    IPluginBaseMethods base;
    IEditControllerMethods controller;
};
static_assert(offsetof(IEditControllerVtbl, controller) == 40);
// Five inherited slots take 40 bytes and the thirteen controller slots 104, together 144.
static_assert(sizeof(IEditControllerVtbl) == 144);

struct IEditController {
    const IEditControllerVtbl* vtbl;
};

}  // extern "C"

// Flags of ParameterInfo.
inline constexpr int32_t kParamCanAutomate = 1 << 0;
inline constexpr int32_t kParamIsReadOnly = 1 << 1;
inline constexpr int32_t kParamIsWrapAround = 1 << 2;
inline constexpr int32_t kParamIsList = 1 << 3;
inline constexpr int32_t kParamIsHidden = 1 << 4;
// The flags above fill bits 0 to 4 and this one jumps to bit 15: hosts test fixed positions, so
// the values cannot be renumbered to close the gap.
inline constexpr int32_t kParamIsProgramChange = 1 << 15;
inline constexpr int32_t kParamIsBypass = 1 << 16;

inline constexpr Uid kIEditControllerIid = make_uid(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);

}  // namespace daxen::vst3abi
