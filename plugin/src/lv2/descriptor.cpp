// The one symbol an LV2 host looks up, and the descriptor's calls over the instance.
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>

#include <cstring>
#include <string>

#include "host/identity.hpp"
#include "host/library_lifetime.hpp"
#include "lv2/guard.hpp"
#include "lv2/state_extension.hpp"

namespace daxen::lv2 {
namespace {

// Fails cleanly (null, one log line) when the host lacks what the plug-in needs.
LV2_Handle instantiate(const LV2_Descriptor*, double sample_rate, const char*,
                       const LV2_Feature* const* features) {
    try {
        const HostFeatures host = read_host_features(features, sample_rate);
        if (const auto problem = unusable(host)) {
            log_to_host(host, "not instantiated: " + *problem);
            return nullptr;
        }
        // The host owns the instance from here until cleanup deletes it; the constructor copies
        // the features, so the local may go out of scope.
        return new Lv2Plugin(host);
    } catch (...) {
        return nullptr;
    }
}

// Only the address is stored; the buffer behind it is read or written later, in run, so a host may
// connect a port again between runs.
void connect_port(LV2_Handle instance, uint32_t port, void* data) {
    guarded_void(instance, [&](Lv2Plugin& self) { self.connect_port(port, data); });
}

void activate(LV2_Handle instance) {
    guarded_void(instance, [](Lv2Plugin& self) { self.activate(); });
}

void run(LV2_Handle instance, uint32_t frames) {
    guarded_void(instance, [frames](Lv2Plugin& self) { self.run(frames); });
}

void deactivate(LV2_Handle instance) {
    guarded_void(instance, [](Lv2Plugin& self) { self.deactivate(); });
}

void cleanup(LV2_Handle instance) {
    // The reference came from the handle that instantiate returned, so this ends the instance's
    // life and the handle must not be used again.
    guarded_void(instance, [](Lv2Plugin& self) { delete &self; });
}

const void* extension_data(const char* uri) {
    if (uri != nullptr && std::strcmp(uri, LV2_STATE__interface) == 0) return state_interface();
    return nullptr;
}

const LV2_Descriptor kDescriptor{identity::kLv2Uri, instantiate, connect_port,  activate, run,
                                 deactivate,        cleanup,     extension_data};

}  // namespace
}  // namespace daxen::lv2

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
    // Runs on every lookup, before the index is tested, so a host that asks for index 0 and then 1
    // gets here twice.
    daxen::host::library_started();
    return index == 0 ? &daxen::lv2::kDescriptor : nullptr;
}
