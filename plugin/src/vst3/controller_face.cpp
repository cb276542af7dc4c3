// The edit controller interface: the six parameters, their conversions and texts, and the
// window.
#include <cstring>
#include <string>

#include "host/param_mapping.hpp"
#include "vst3/faces.hpp"
#include "vst3/param_values.hpp"
#include "vst3/plug_view.hpp"
#include "vst3/utf16.hpp"

namespace daxen::vst3 {
namespace {

using namespace vst3abi;

Param* param_by_id(Vst3Plugin& plugin, ParamID id) {
    const auto index = host::param_index_of(id);
    return index ? &plugin.params().at(*index) : nullptr;
}

// The host hands the controller the component's state after loading it into the component.
// Controller and component are one object, so the values are already there; a document that
// does not load is reported as the component would report it.
tresult set_component_state(void* self, IBStream* stream) {
    return guarded(self, kInternalError,
                   [stream](Vst3Plugin& plugin) { return plugin.load_state(stream, false); });
}

// The controller keeps no state of its own: it writes nothing and accepts anything.
tresult set_controller_state(void*, IBStream*) {
    return kResultOk;
}
tresult get_controller_state(void*, IBStream*) {
    return kResultOk;
}

int32_t get_parameter_count(void*) {
    return static_cast<int32_t>(kParamCount);
}

tresult get_parameter_info(void* self, int32_t index, ParameterInfo* info) {
    return guarded(self, kInternalError, [&](Vst3Plugin& plugin) {
        if (info == nullptr || index < 0 || index >= static_cast<int32_t>(kParamCount)) {
            return kInvalidArgument;
        }
        fill_parameter_info(plugin.params().at(static_cast<std::size_t>(index)), *info);
        return kResultOk;
    });
}

// The display text without the unit, which hosts show from the information record.
tresult get_param_string_by_value(void* self, ParamID id, ParamValue normalized, TChar* out) {
    return guarded(self, kInternalError, [&](Vst3Plugin& plugin) {
        const Param* param = param_by_id(plugin, id);
        if (param == nullptr || out == nullptr) return kInvalidArgument;
        const auto plain = plain_of_normalized(*param, normalized);
        if (!plain) return kInvalidArgument;
        copy_utf16(out, 128, param->text(static_cast<float>(*plain), false));
        return kResultOk;
    });
}

tresult get_param_value_by_string(void* self, ParamID id, TChar* text, ParamValue* out) {
    return guarded(self, kInternalError, [&](Vst3Plugin& plugin) {
        const Param* param = param_by_id(plugin, id);
        if (param == nullptr || out == nullptr) return kInvalidArgument;
        const auto typed = utf8_of(text, 128);
        if (!typed) return kInvalidArgument;
        const auto plain = param->parse(*typed);
        if (!plain) return kResultFalse;
        *out = *normalized_of_plain(*param, static_cast<double>(*plain));
        return kResultOk;
    });
}

// Unknown ids and NaN pass through unchanged.
ParamValue normalized_param_to_plain(void* self, ParamID id, ParamValue normalized) {
    return guarded(self, normalized, [&](Vst3Plugin& plugin) {
        const Param* param = param_by_id(plugin, id);
        if (param == nullptr) return normalized;
        return plain_of_normalized(*param, normalized).value_or(normalized);
    });
}

ParamValue plain_param_to_normalized(void* self, ParamID id, ParamValue plain) {
    return guarded(self, plain, [&](Vst3Plugin& plugin) {
        const Param* param = param_by_id(plugin, id);
        if (param == nullptr) return plain;
        return normalized_of_plain(*param, plain).value_or(plain);
    });
}

ParamValue get_param_normalized(void* self, ParamID id) {
    return guarded(self, 0.0, [id](Vst3Plugin& plugin) {
        const Param* param = param_by_id(plugin, id);
        return param == nullptr ? 0.0 : exact_normalized(*param);
    });
}

tresult set_param_normalized(void* self, ParamID id, ParamValue normalized) {
    return guarded(self, kInternalError, [&](Vst3Plugin& plugin) {
        Param* param = param_by_id(plugin, id);
        if (param == nullptr) return kInvalidArgument;
        set_from_normalized(*param, normalized);
        return kResultOk;
    });
}

tresult set_component_handler(void* self, IComponentHandler* handler) {
    return guarded(self, kInternalError, [handler](Vst3Plugin& plugin) {
        plugin.set_handler(handler);
        return kResultOk;
    });
}

// The plug-in window, the only view there is; any other name gets null.
void* create_view(void* self, FIDString name) {
    return guarded(self, static_cast<void*>(nullptr), [name](Vst3Plugin& plugin) -> void* {
        if (name == nullptr || std::strcmp(name, kViewTypeEditor) != 0) return nullptr;
        return (new PlugView(plugin))->view();
    });
}

}  // namespace

const IEditControllerVtbl kControllerVtbl{
    kFaceUnknown,
    kFaceBase,
    {set_component_state, set_controller_state, get_controller_state, get_parameter_count,
     get_parameter_info, get_param_string_by_value, get_param_value_by_string,
     normalized_param_to_plain, plain_param_to_normalized, get_param_normalized,
     set_param_normalized, set_component_handler, create_view},
};

}  // namespace daxen::vst3
