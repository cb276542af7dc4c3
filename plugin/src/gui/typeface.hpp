// The window's one typeface, read from the copy embedded in the library.
#pragma once

#include <cairo.h>

namespace daxen::gui {

// Owns a cairo font face over its own FreeType instance, so that windows share no state; the
// FreeType side is released when cairo lets go of the face.
class Typeface {
  public:
    Typeface();
    ~Typeface();
    Typeface(const Typeface&) = delete;
    Typeface& operator=(const Typeface&) = delete;

    // Null when the font could not be read; drawing then uses cairo's default face.
    cairo_font_face_t* face() const { return face_; }

  private:
    cairo_font_face_t* face_ = nullptr;
};

}  // namespace daxen::gui
