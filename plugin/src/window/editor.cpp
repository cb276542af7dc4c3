// One open plug-in window, independent of the plug-in format: its size and scale, the view
// behaviour, and the X11 window once the host gives a parent.
#include "window/editor.hpp"

#include <algorithm>
#include <cmath>

#include "gui/layout.hpp"

namespace daxen::window {

// Keeps the scale, visibility and repaint state of one window and links the host's calls, the
// controller and the X11 window. Pointer events come back from process_events through pressed,
// moved and released, which only set dirty_; on_fd or on_timer then repaints. A parent must be set
// before show can succeed.
double host_scale(double scale) {
    // The negated comparison also catches NaN, which compares false with everything.
    if (!(scale > 0) || !std::isfinite(scale)) return 1.0;
    // 150 becomes 1.5, while 50 itself is not divided and is clamped to 3.0.
    if (scale > 50) scale /= 100;  // some hosts send percentages
    return std::clamp(scale, kScaleSteps[0], kScaleSteps[std::size(kScaleSteps) - 1]);
}

void size_at(double scale, std::uint32_t& width, std::uint32_t& height) {
    width = std::uint32_t(std::lround(gui::kBaseWidth * scale));
    height = std::uint32_t(std::lround(gui::kBaseHeight * scale));
}

double fitting_scale(std::uint32_t width, std::uint32_t height) {
    double best = kScaleSteps[0];
    for (double step : kScaleSteps) {
        std::uint32_t w, h;
        size_at(step, w, h);
        // The steps ascend, so the last one that fits is the largest.
        if (w <= width && h <= height) best = step;
    }
    return best;
}

Editor::Editor(std::function<gui::Snapshot()> snapshot, gui::ParameterEditor& editor)
    : snapshot_(std::move(snapshot)),
      favourites_(gui::Favourites::default_file()),
      controller_(editor, favourites_) {
    // Fills the view before the first paint, without waiting for a timer.
    controller_.update(snapshot_());
}

Editor::~Editor() = default;

bool Editor::set_scale(double scale) {
    const double s = host_scale(scale);
    if (s != scale_) {
        scale_ = s;
        // Without a window only the scale is stored; set_parent later takes its size from it.
        if (window_) {
            std::uint32_t w, h;
            size(w, h);
            window_->resize(w, h);
        }
        dirty_ = true;
    }
    return true;
}

bool Editor::set_size(std::uint32_t width, std::uint32_t height) {
    const double s = fitting_scale(width, height);
    std::uint32_t w, h;
    size_at(s, w, h);
    // Also rejects sizes below the smallest step, which fitting_scale returns even when it does
    // not fit.
    if (w != width || h != height) return false;  // only the offered steps
    return set_scale(s);
}

bool Editor::set_parent(std::uint32_t parent) {
    window_.reset();
    std::uint32_t w, h;
    size(w, h);
    window_ = X11Window::create(parent, w, h);
    dirty_ = true;
    return window_ != nullptr;
}

bool Editor::show() {
    if (!window_ || !window_->show()) return false;
    // Set before repaint, which returns at once while the window is not visible.
    visible_ = true;
    repaint();
    return true;
}

bool Editor::hide() {
    if (!window_) return false;
    visible_ = false;
    return window_->hide();
}

void Editor::close() {
    window_.reset();
    visible_ = false;
}

void Editor::on_fd() {
    if (!window_) return;
    // The pointer callbacks run inside this call and may set dirty_ themselves, so the repaint
    // test comes after it.
    if (window_->process_events(*this)) dirty_ = true;
    if (visible_ && dirty_) repaint();
}

void Editor::on_timer() {
    // Runs while hidden too, so the controller stays current.
    if (controller_.update(snapshot_())) dirty_ = true;
    if (window_ && visible_ && dirty_) repaint();
}

void Editor::repaint() {
    if (!window_ || !visible_) return;
    window_->paint(controller_.view(), scale_, typeface_);
    dirty_ = false;
}

void Editor::pressed(double x, double y) {
    if (controller_.press(x, y, scale_)) dirty_ = true;
}

void Editor::moved(double x, double y) {
    if (controller_.drag(x, y, scale_)) dirty_ = true;
}

void Editor::released() {
    if (controller_.release()) dirty_ = true;
}

}  // namespace daxen::window
