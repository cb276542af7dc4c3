// The plug-in window while a CLAP host has it open: the editor, the host's timer and
// descriptor, and the parameter gestures the window makes.
#include "clap/window_session.hpp"

#include <algorithm>

#include "clap/clap_plugin.hpp"
#include "host/param_mapping.hpp"

namespace daxen::clap {

namespace {

// Redraws follow the playhead and the meters at this rate.
constexpr std::uint32_t kTimerPeriodMs = 33;
// A build at 48000 Hz takes about this long; the building indicator fills over it.
constexpr double kTypicalBuildSeconds = 0.6;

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
    gui::Snapshot s;
    BeatParams& p = plugin_.params();
    s.sound = p.sound.plain_int();
    s.beat_number = p.beat.plain_int();
    for (std::size_t k = 0; k < gui::kStemCount; ++k) {
        const Param& gain = p.stem_gain(k);
        s.faders[k] = float(host::host_value(gain));
        s.fader_texts[k] = gain.text(gain.plain());
    }
    ViewFeed& feed = plugin_.view_feed();
    const std::uint64_t frames = feed.frames.load(std::memory_order_relaxed);
    if (frames > 0) {
        const BeatRequest key = feed.playing();
        if (const auto title = plugin_.titles().find(key)) {
            s.beat.known = true;
            s.beat.sound = int(key.sound_index);
            s.beat.beat = key.beat_number;
            s.beat.tempo = title->tempo;
            s.beat.key = title->key;
            s.beat.chords = title->chords;
            s.beat.seconds = key.sample_rate > 0 ? double(frames) / key.sample_rate : 0;
            for (std::size_t b = 0; b < title->bars.size() && b < gui::kBarCount; ++b) {
                s.beat.bars[b].section = title->bars[b].section;
                s.beat.bars[b].stems = title->bars[b].stems;
            }
        }
        if (feed.sounding.load(std::memory_order_relaxed)) {
            const double at = double(feed.position.load(std::memory_order_relaxed));
            s.playhead = at / double(frames) * gui::kBarCount;
        }
    }
    for (std::size_t k = 0; k < gui::kStemCount; ++k) s.meters[k] = feed.take_peak(k);
    s.building = feed.building.load(std::memory_order_relaxed);
    const auto now = std::chrono::steady_clock::now();
    if (s.building && !was_building_) building_since_ = now;
    was_building_ = s.building;
    if (s.building) {
        const double elapsed = std::chrono::duration<double>(now - building_since_).count();
        s.progress = float(std::min(0.95, elapsed / kTypicalBuildSeconds));
    }
    return s;
}

}  // namespace daxen::clap
