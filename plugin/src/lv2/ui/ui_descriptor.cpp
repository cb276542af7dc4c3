// The symbol an LV2 host looks up for the plug-in's window (an X11 UI in the plug-in's own
// library), and the UI descriptor's calls over a window session.
#include <lv2/ui/ui.h>

#include <cstring>
#include <string>
#include <string_view>

#include "host/identity.hpp"
#include "host/log.hpp"
#include "lv2/ui/ui_features.hpp"
#include "lv2/ui/ui_session.hpp"

namespace daxen::lv2 {
namespace {

constexpr bool window_uri_is_plugin_uri_with_fragment() {
    const std::string_view window = identity::kLv2UiUri;
    const std::string_view plugin = identity::kLv2Uri;
    return window.substr(0, plugin.size()) == plugin &&
           window.substr(plugin.size()) == std::string("#") + identity::kLv2UiFragment;
}
static_assert(window_uri_is_plugin_uri_with_fragment());

UiSession* session_of(LV2UI_Handle handle) {
    return static_cast<UiSession*>(handle);
}

// Null when the host gives no parent window or one that does not exist (with one log line),
// or no way to write the ports.
LV2UI_Handle instantiate(const LV2UI_Descriptor*, const char* plugin_uri, const char*,
                         LV2UI_Write_Function write, LV2UI_Controller controller,
                         LV2UI_Widget* widget, const LV2_Feature* const* features) {
    try {
        const bool ours = plugin_uri != nullptr && std::strcmp(plugin_uri, identity::kLv2Uri) == 0;
        if (!ours || widget == nullptr || write == nullptr) return nullptr;
        const UiFeatures host = read_ui_features(features);
        auto session = UiSession::create(host, write, controller);
        if (!session) {
            host::log_line(host.parent == 0 ? "window not opened: the host gave no parent window"
                                            : "window not opened: its parent window is not there");
            return nullptr;
        }
        *widget = reinterpret_cast<LV2UI_Widget>(std::uintptr_t(session->window_id()));
        return session.release();
    } catch (...) {
        return nullptr;
    }
}

void cleanup(LV2UI_Handle handle) {
    try {
        delete session_of(handle);
    } catch (...) {
    }
}

void port_event(LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format,
                const void* buffer) {
    try {
        if (handle != nullptr) session_of(handle)->port_event(port, size, format, buffer);
    } catch (...) {
    }
}

int idle(LV2UI_Handle handle) {
    try {
        if (handle != nullptr) session_of(handle)->idle();
    } catch (...) {
    }
    return 0;  // the window stays open until the host closes it
}

// The host's container changed size; handle is the UI's own (LV2UI_Handle).
int resize(LV2UI_Feature_Handle handle, int width, int height) {
    try {
        if (handle == nullptr) return 1;
        session_of(handle)->resize(width, height);
        return 0;
    } catch (...) {
        return 1;
    }
}

const LV2UI_Idle_Interface kIdle{idle};
const LV2UI_Resize kResize{nullptr, resize};

const void* extension_data(const char* uri) {
    if (uri == nullptr) return nullptr;
    if (std::strcmp(uri, LV2_UI__idleInterface) == 0) return &kIdle;
    if (std::strcmp(uri, LV2_UI__resize) == 0) return &kResize;
    return nullptr;
}

const LV2UI_Descriptor kUiDescriptor{identity::kLv2UiUri, instantiate, cleanup, port_event,
                                     extension_data};

}  // namespace
}  // namespace daxen::lv2

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index) {
    daxen::host::setup_logging();
    return index == 0 ? &daxen::lv2::kUiDescriptor : nullptr;
}
