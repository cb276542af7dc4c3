// The window's one typeface, read from the copy embedded in the library.
#include "gui/typeface.hpp"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>

extern "C" {
extern const unsigned char daxen_gui_font[];
extern const std::uint64_t daxen_gui_font_size;
}

namespace daxen::gui {

namespace {

struct FreeType {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

const cairo_user_data_key_t kFreeTypeKey{};

void release_freetype(void* data) {
    auto* ft = static_cast<FreeType*>(data);
    if (ft->face) FT_Done_Face(ft->face);
    if (ft->library) FT_Done_FreeType(ft->library);
    delete ft;
}

}  // namespace

Typeface::Typeface() {
    auto* ft = new FreeType;
    if (FT_Init_FreeType(&ft->library) != 0 ||
        FT_New_Memory_Face(ft->library, daxen_gui_font, FT_Long(daxen_gui_font_size), 0,
                           &ft->face) != 0) {
        release_freetype(ft);
        return;
    }
    face_ = cairo_ft_font_face_create_for_ft_face(ft->face, 0);
    if (cairo_font_face_set_user_data(face_, &kFreeTypeKey, ft, release_freetype) !=
        CAIRO_STATUS_SUCCESS) {
        cairo_font_face_destroy(face_);
        face_ = nullptr;
        release_freetype(ft);
    }
}

Typeface::~Typeface() {
    if (face_) cairo_font_face_destroy(face_);
}

}  // namespace daxen::gui
