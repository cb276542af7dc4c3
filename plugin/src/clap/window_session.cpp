// The plug-in window while a CLAP host has it open: the editor, the host's timer and
// descriptor, and the parameter gestures the window makes.
#include "clap/window_session.hpp"

#include "clap/clap_plugin.hpp"
#include "host/param_mapping.hpp"

namespace daxen::clap {

namespace {

// Redraws follow the playhead and the meters at this rate.
constexpr std::uint32_t kTimerPeriodMs = 33;

}  // namespace

WindowSession::WindowSession(ClapPlugin& plugin)
    : plugin_(plugin), editor_([this] { return snapshot(); }, *this) {
    plugin_.services().register_timer(kTimerPeriodMs, timer_);
}

WindowSession::~WindowSession() {
    stop_watching();
    plugin_.services().unregister_timer(timer_);
}

void WindowSession::stop_watching() {
    if (fd_ >= 0) plugin_.services().unregister_fd(fd_);
    fd_ = -1;
}

bool WindowSession::set_parent(unsigned long x11_window) {
    stop_watching();
    if (x11_window == 0 || x11_window > 0xFFFFFFFFul) return false;
    if (!editor_.set_parent(std::uint32_t(x11_window))) return false;
    fd_ = editor_.fd();
    if (!plugin_.services().register_fd(fd_)) fd_ = -1;
    return true;
}

void WindowSession::on_fd(int fd) {
    if (fd == fd_) editor_.on_fd();
}

void WindowSession::on_timer(clapabi::Id id) {
    if (id != timer_) return;
    editor_.on_fd();  // a host that does not watch descriptors still gets events handled
    editor_.on_timer();
}

void WindowSession::begin(std::uint32_t param_id) {
    plugin_.queue_gui_edit(clapabi::kEventParamGestureBegin, param_id, 0.0);
}

void WindowSession::change(std::uint32_t param_id, double host_value) {
    if (const auto index = host::param_index_of(param_id)) {
        Param& param = plugin_.params().at(*index);
        host::set_from_host(param, host_value);
        plugin_.queue_gui_edit(clapabi::kEventParamValue, param_id, host::host_value(param));
    }
}

void WindowSession::end(std::uint32_t param_id) {
    plugin_.queue_gui_edit(clapabi::kEventParamGestureEnd, param_id, 0.0);
}

gui::Snapshot WindowSession::snapshot() {
    return snapshot_.take(plugin_.params(), plugin_.view_feed(), plugin_.titles());
}

}  // namespace daxen::clap
