// The plug-in factory: one descriptor, and instances created by exact id.
#include "clap/factory.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "clap/clap_plugin.hpp"
#include "host/identity.hpp"

namespace daxen::clap {
namespace {

// The identity texts come partly from the build; a zero byte inside one would silently cut
// it short in every host, so it stops the process instead.
template <std::size_t N>
void require_no_zero_byte(const char (&text)[N], const char* message) {
    if (std::strlen(text) != N - 1) {
        std::fprintf(stderr, "%s\n", message);
        std::abort();
    }
}

clapabi::PluginDescriptor make_descriptor() {
    require_no_zero_byte(identity::kClapId, "`CLAP_ID` contained null bytes");
    require_no_zero_byte(identity::kProductUrl, "`URL` contained null bytes");
    require_no_zero_byte(identity::kManualUrl, "`CLAP_MANUAL_URL` contained null bytes");
    require_no_zero_byte(identity::kDescription, "`CLAP_DESCRIPTION` contained null bytes");
    for (const auto feature : identity::kClapFeatures) {
        if (std::strlen(feature.data()) != feature.size()) {
            std::fprintf(stderr, "`CLAP_FEATURES` contained null bytes\n");
            std::abort();
        }
    }
    // There is no support page: its field holds the empty text, as hosts read every text
    // field of the record.
    static const char* const features[] = {identity::kClapFeatures[0].data(),
                                           identity::kClapFeatures[1].data(),
                                           identity::kClapFeatures[2].data(), nullptr};
    return clapabi::PluginDescriptor{
        clapabi::kVersion,
        identity::kClapId,
        identity::kName,
        identity::kVendor,
        identity::kProductUrl,
        identity::kManualUrl,
        "",
        identity::kVersion,
        identity::kDescription,
        features,
    };
}

uint32_t get_plugin_count(const clapabi::PluginFactory*) {
    return 1;
}

const clapabi::PluginDescriptor* get_plugin_descriptor(const clapabi::PluginFactory*,
                                                       uint32_t index) {
    try {
        return index == 0 ? plugin_descriptor() : nullptr;
    } catch (...) {
        return nullptr;
    }
}

const clapabi::Plugin* create_plugin(const clapabi::PluginFactory*, const clapabi::Host* host,
                                     const char* plugin_id) {
    if (host == nullptr || plugin_id == nullptr) return nullptr;
    if (std::strcmp(plugin_id, identity::kClapId) != 0) return nullptr;
    try {
        return (new ClapPlugin(host, plugin_descriptor()))->record();
    } catch (...) {
        return nullptr;
    }
}

const clapabi::PluginFactory kFactory{get_plugin_count, get_plugin_descriptor, create_plugin};

}  // namespace

const clapabi::PluginFactory* plugin_factory() noexcept {
    return &kFactory;
}

const clapabi::PluginDescriptor* plugin_descriptor() {
    static const clapabi::PluginDescriptor descriptor = make_descriptor();
    return &descriptor;
}

}  // namespace daxen::clap
