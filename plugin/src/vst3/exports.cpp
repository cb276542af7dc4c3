// The symbols a VST3 host looks up: the factory and the module entry and exit calls.
#include "vst3/factory.hpp"
#include "vst3/module.hpp"

using daxen::vst3abi::IPluginFactory3;

#define DAXEN_VST3_EXPORT extern "C" __attribute__((visibility("default")))

// A new factory object on each call; the host releases it.
DAXEN_VST3_EXPORT IPluginFactory3* GetPluginFactory() {
    daxen::vst3::module_entry();
    return daxen::vst3::new_factory();
}

// Linux hosts call these around the module's use, with the library's handle.
DAXEN_VST3_EXPORT bool ModuleEntry(void*) {
    return daxen::vst3::module_entry();
}
DAXEN_VST3_EXPORT bool ModuleExit() {
    return daxen::vst3::module_exit();
}

// The macOS names, taking the bundle reference.
DAXEN_VST3_EXPORT bool bundleEntry(void*) {
    return daxen::vst3::module_entry();
}
DAXEN_VST3_EXPORT bool bundleExit() {
    return true;
}
