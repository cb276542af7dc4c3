// Draws the whole window from a view state, at any scale, with cairo.
#pragma once

#include <cairo.h>

#include "gui/typeface.hpp"
#include "gui/view_state.hpp"

namespace daxen::gui {

// Paints every control of `view` onto `cr`, whose surface is at least the base size times
// `scale` pixels; the caller owns the context and the surface.
void paint(cairo_t* cr, const ViewState& view, double scale, const Typeface& typeface);

}  // namespace daxen::gui
