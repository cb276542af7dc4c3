// The one symbol a CLAP host looks up, and the anchor that keeps the linker from dropping it.
#include "clap/abi/entry.hpp"
#include "clap/module.hpp"

namespace {

bool entry_init(const char* plugin_path) {
    return daxen::clap::module_init(plugin_path);
}
void entry_deinit() {
    daxen::clap::module_deinit();
}
const void* entry_get_factory(const char* id) {
    return daxen::clap::module_factory(id);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const daxen::clapabi::PluginEntry clap_entry{
    daxen::clapabi::kVersion, entry_init, entry_deinit, entry_get_factory};

extern "C" __attribute__((visibility("default"))) const void* const daxen_ku_keep_entry =
    &clap_entry;
