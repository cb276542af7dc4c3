// The window's one typeface, read from the copy embedded in the library.
#include "gui/typeface.hpp"

#include <cairo-ft.h>
#include <dlfcn.h>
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

// The drawing library keeps font faces in caches of its own after the last window lets go of
// them and frees them later, through release_freetype, reading the font bytes embedded in this
// library until then. So once a typeface has been made, the library that holds that code and
// those bytes stays loaded for the rest of the process: a host that unloads the plug-in after
// closing its window must not leave the caches pointing at code that is gone.
void keep_this_library_loaded() {
    static const bool kept = [] {
        Dl_info info{};
        if (dladdr(reinterpret_cast<const void*>(&release_freetype), &info) != 0 &&
            info.dli_fname != nullptr) {
            dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
        }
        return true;
    }();
    (void)kept;
}

}  // namespace

Typeface::Typeface() {
    keep_this_library_loaded();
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
