// One open plug-in window, independent of the plug-in format: its size and scale, the view
// behaviour, and the X11 window once the host gives a parent.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "gui/controller.hpp"
#include "gui/favourites.hpp"
#include "gui/typeface.hpp"
#include "window/x11_window.hpp"

namespace daxen::window {

// Scales the window offers when the host resizes it; each keeps the layout's proportions.
inline constexpr double kScaleSteps[] = {1.0, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0};

// A host scale: above 50 it is read as a percentage; kept within the offered steps' range.
double host_scale(double scale);

// The size of the window at `scale`, in pixels.
void size_at(double scale, std::uint32_t& width, std::uint32_t& height);

// The largest offered step whose size fits in width × height (the smallest step when none
// fits).
double fitting_scale(std::uint32_t width, std::uint32_t height);

// Main thread only. `snapshot` reads the plug-in's present state; `editor` carries the
// window's parameter changes to the host.
class Editor : private PointerSink {
  public:
    Editor(std::function<gui::Snapshot()> snapshot, gui::ParameterEditor& editor);
    ~Editor() override;

    bool set_scale(double scale);
    double scale() const { return scale_; }
    void size(std::uint32_t& width, std::uint32_t& height) const { size_at(scale_, width, height); }
    bool set_size(std::uint32_t width, std::uint32_t height);

    // Creates the X11 window inside `parent`; false when the display or the parent is not
    // there, and then nothing is left behind.
    bool set_parent(std::uint32_t parent);
    bool show();
    bool hide();
    // Destroys the X11 window, if any; set_parent makes a new one.
    void close();
    // The descriptor to watch for reading once a parent is set, else -1.
    int fd() const { return window_ ? window_->fd() : -1; }
    // The X11 window's id once a parent is set, else 0.
    std::uint32_t window_id() const { return window_ ? window_->id() : 0; }

    // The host's callbacks: the descriptor became readable, the timer fired.
    void on_fd();
    void on_timer();

    const gui::ViewState& view() const { return controller_.view(); }

  private:
    void pressed(double x, double y) override;
    void moved(double x, double y) override;
    void released() override;
    void repaint();

    std::function<gui::Snapshot()> snapshot_;
    gui::Favourites favourites_;
    gui::Controller controller_;
    gui::Typeface typeface_;
    std::unique_ptr<X11Window> window_;
    double scale_ = 1.0;
    bool visible_ = false;
    bool dirty_ = true;
};

}  // namespace daxen::window
