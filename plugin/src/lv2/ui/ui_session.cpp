// The plug-in window while an LV2 host shows it: the editor in the host's X11 window, the
// port values the host reports, and the window's edits written back to the ports.
#include "lv2/ui/ui_session.hpp"

#include <cmath>
#include <cstring>

#include "host/param_mapping.hpp"
#include "lv2/lv2_plugin.hpp"
#include "lv2/ports.hpp"

namespace daxen::lv2 {

// Builds a session, opens its editor and hands it over only if both the parent and the window
// worked. Values meet in params_: port_event stores what the host reports, and snapshot gives the
// editor that state to show. Edits come back through begin, change and end, which become touch
// calls and port writes. The editor gets its turns from idle, so nothing moves in the window
// unless the host keeps calling it.
std::unique_ptr<UiSession> UiSession::create(const UiFeatures& features, LV2UI_Write_Function write,
                                             LV2UI_Controller controller) {
    if (features.parent == 0 || write == nullptr) return nullptr;
    std::unique_ptr<UiSession> session(new UiSession(features, write, controller));
    if (!session->open()) return nullptr;
    return session;
}

// The editor's callback holds this, and it may run while the editor is being built, so each member
// that snapshot reads has to be declared before editor_.
UiSession::UiSession(const UiFeatures& features, LV2UI_Write_Function write,
                     LV2UI_Controller controller)
    : features_(features),
      write_(write),
      controller_(controller),
      editor_([this] { return snapshot(); }, *this) {}

// Closes while the members are still alive, so a snapshot or edit during the close finds them
// intact.
UiSession::~UiSession() {
    editor_.close();
}

// The scale goes in before the size is read, so the host hears the scaled size, and hears it
// before the window shows. A scale of 0 leaves the editor's own.
bool UiSession::open() {
    if (features_.scale > 0) editor_.set_scale(features_.scale);
    if (!editor_.set_parent(features_.parent)) return false;
    report_size();
    return editor_.show();
}

void UiSession::report_size() {
    if (features_.resize == nullptr) return;
    std::uint32_t width = 0, height = 0;
    editor_.size(width, height);
    features_.resize->ui_resize(features_.resize->handle, int(width), int(height));
}

void UiSession::port_event(std::uint32_t port, std::uint32_t size, std::uint32_t format,
                           const void* buffer) {
    // Format 0 is a control port's float.
    if (format != 0 || size != sizeof(float) || buffer == nullptr) return;
    // Control ports run from kFirstControlPort up to, but not including, kFreeWheelPort, in
    // parameter order: port kFirstControlPort + 2 sets parameter 2.
    if (port < kFirstControlPort || port >= kFreeWheelPort) return;
    float value = 0;
    std::memcpy(&value, buffer, sizeof value);
    // NaN is dropped here because set_plain would turn it into the minimum. Nothing is written
    // back, so a host report does not echo.
    if (std::isfinite(value)) params_.at(port - kFirstControlPort).set_plain(value);
}

void UiSession::idle() {
    editor_.on_fd();
    editor_.on_timer();
}

void UiSession::resize(int width, int height) {
    // Checked before the unsigned casts, where -1 would become 4294967295.
    if (width <= 0 || height <= 0) return;
    editor_.set_scale(window::fitting_scale(std::uint32_t(width), std::uint32_t(height)));
}

gui::Snapshot UiSession::snapshot() {
    if (features_.instance != nullptr) {
        return snapshot_.take(params_, features_.instance->view_feed(),
                              features_.instance->titles());
    }
    return snapshot_.take(params_, no_feed_, no_titles_);
}

void UiSession::touch(std::uint32_t param_id, bool grabbed) {
    const auto index = host::param_index_of(param_id);
    if (!index || features_.touch == nullptr) return;
    features_.touch->touch(features_.touch->handle, control_port(*index), grabbed);
}

void UiSession::begin(std::uint32_t param_id) {
    touch(param_id, true);
}

// The port takes the plain value, as the plug-in's description gives its range.
void UiSession::change(std::uint32_t param_id, double host_value) {
    const auto index = host::param_index_of(param_id);
    if (!index) return;
    Param& param = params_.at(*index);
    host::set_from_host(param, host_value);
    // Read back from the parameter, so the port receives the value the parameter now holds rather
    // than the raw edit.
    const float plain = param.plain();
    write_(controller_, control_port(*index), sizeof plain, 0, &plain);
}

void UiSession::end(std::uint32_t param_id) {
    touch(param_id, false);
}

}  // namespace daxen::lv2
