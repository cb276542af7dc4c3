// The parameter extension: the six parameters in host units, their texts, and flushing.
#include <cstring>
#include <string>

#include "clap/extensions.hpp"
#include "clap/guard.hpp"
#include "clap/text_copy.hpp"
#include "host/param_mapping.hpp"

namespace daxen::clap {
namespace {

// Presents the instance's parameters to the host. Apart from params_get_info, which goes by index,
// the callbacks for a single parameter find it with param_by_id, let the host mapping convert the
// value or text, and write the result only on success. Changes travel through params_flush alone,
// in both directions. The assertions tie the mapping's flag bits to CLAP's, because host_flags is
// stored in the record without translation.
static_assert(host::kFlagStepped == clapabi::kParamIsStepped);
static_assert(host::kFlagAutomatable == clapabi::kParamIsAutomatable);
static_assert(host::kFlagModulatable == clapabi::kParamIsModulatable);

// Ids and indexes are different numbers: the id is the one params_get_info reports from
// numeric_param_id, and it is mapped back to an index here. An unknown id gives null, which each
// caller must test. The pointer refers into the instance's own parameters.
Param* param_by_id(ClapPlugin& self, clapabi::Id id) {
    const auto index = host::param_index_of(id);
    return index ? &self.params().at(*index) : nullptr;
}

uint32_t params_count(const clapabi::Plugin* plugin) {
    return guarded(plugin, {Thread::main, "params.count"}, uint32_t{0},
                   [](ClapPlugin&) { return static_cast<uint32_t>(kParamCount); });
}

bool params_get_info(const clapabi::Plugin* plugin, uint32_t index, clapabi::ParamInfo* info) {
    return guarded(plugin, {Thread::main, "params.get_info"}, false, [&](ClapPlugin& self) {
        // The index is checked before at() is reached; kParamCount itself is already out of range.
        if (info == nullptr || index >= kParamCount) return false;
        const Param& param = self.params().at(index);
        const double steps = host::step_count(param);
        // Clears the whole record first, so fields and text bytes not written below reach the host
        // as zero.
        std::memset(info, 0, sizeof *info);
        info->id = host::numeric_param_id(param.id());
        info->flags = host::host_flags(param);
        // No cookie is offered, as the lookups here go by id.
        info->cookie = nullptr;
        copy_text(info->name, sizeof info->name, param.name());
        copy_text(info->module, sizeof info->module, "");
        info->min_value = 0.0;
        // Host values run from 0 to the step count, so a parameter with 4 steps has the range 0 to
        // 4.
        info->max_value = steps;
        info->default_value = host::host_default(param);
        return true;
    });
}

bool params_get_value(const clapabi::Plugin* plugin, clapabi::Id id, double* out) {
    return guarded(plugin, {Thread::main, "params.get_value"}, false, [&](ClapPlugin& self) {
        const Param* param = param_by_id(self, id);
        if (param == nullptr || out == nullptr) return false;
        *out = host::host_value(*param);
        return true;
    });
}

bool params_value_to_text(const clapabi::Plugin* plugin, clapabi::Id id, double value, char* out,
                          uint32_t capacity) {
    return guarded(plugin, {Thread::main, "params.value_to_text"}, false, [&](ClapPlugin& self) {
        const Param* param = param_by_id(self, id);
        // A capacity of 0 is refused because it leaves no room even for the terminating zero.
        if (param == nullptr || out == nullptr || capacity == 0) return false;
        const auto text = host::host_value_text(*param, value);
        if (!text) return false;
        copy_text(out, capacity, *text);
        return true;
    });
}

bool params_text_to_value(const clapabi::Plugin* plugin, clapabi::Id id, const char* text,
                          double* out) {
    return guarded(plugin, {Thread::main, "params.text_to_value"}, false, [&](ClapPlugin& self) {
        const Param* param = param_by_id(self, id);
        if (param == nullptr || text == nullptr || out == nullptr) return false;
        // Text that cannot be read as a value for this parameter gives an empty result; the call
        // then returns false and leaves out unwritten.
        const auto value = host::host_value_of_text(*param, text);
        if (!value) return false;
        *out = *value;
        return true;
    });
}

// Parameter changes while no block is being processed; the window's edits go back.
void params_flush(const clapabi::Plugin* plugin, const clapabi::InputEvents* in,
                  const clapabi::OutputEvents* out) {
    // Unlike the other callbacks here, this one belongs to the audio thread while the instance is
    // active and to the main thread otherwise, so both steps must suit either thread.
    guarded_void(plugin, {Thread::audio_if_active, "params.flush"}, [in, out](ClapPlugin& self) {
        self.apply_param_events(in);
        self.send_gui_edits(out);
    });
}

const clapabi::PluginParams kParams{params_count,         params_get_info,      params_get_value,
                                    params_value_to_text, params_text_to_value, params_flush};

}  // namespace

const clapabi::PluginParams* params_extension() noexcept {
    return &kParams;
}

}  // namespace daxen::clap
