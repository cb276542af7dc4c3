// The drawn window compared with reference images at scales 1, 1.5 and 2.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "gui/layout.hpp"
#include "gui/painter.hpp"
#include "view_fixtures.hpp"

namespace daxen::gui {
namespace {

// Paints a view state into an image in memory and compares it pixel by pixel with a stored PNG, so
// no X server is needed. The caller owns the returned surface and must destroy it. With
// DAXEN_UPDATE_GOLDEN set, the drawn image first replaces the reference and is then compared with
// it. A second test checks only that other scales fill the surface.
cairo_surface_t* draw(const ViewState& view, double scale, const Typeface& typeface) {
    const int w = int(std::lround(kBaseWidth * scale));
    const int h = int(std::lround(kBaseHeight * scale));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surface);
    paint(cr, view, scale, typeface);
    cairo_destroy(cr);
    // Pending drawing has to be finished before the pixel bytes are read directly.
    cairo_surface_flush(surface);
    return surface;
}

// The share of pixels in which some channel differs by more than 24 of 255; glyph edges may
// come out slightly differently with another FreeType, nothing else should.
double differing_share(cairo_surface_t* a, cairo_surface_t* b) {
    const int w = cairo_image_surface_get_width(a), h = cairo_image_surface_get_height(a);
    // Images of different size count as wholly different, which also keeps the loops inside both
    // buffers.
    if (w != cairo_image_surface_get_width(b) || h != cairo_image_surface_get_height(b)) return 1;
    // Rows can be padded, so each image is walked with its own stride and not with 4 * w.
    const int sa = cairo_image_surface_get_stride(a), sb = cairo_image_surface_get_stride(b);
    const unsigned char* pa = cairo_image_surface_get_data(a);
    const unsigned char* pb = cairo_image_surface_get_data(b);
    long differing = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            for (int c = 0; c < 4; ++c) {
                if (std::abs(pa[y * sa + 4 * x + c] - pb[y * sb + 4 * x + c]) > 24) {
                    // Counted once per pixel, however many channels differ. A difference of 24
                    // still passes, 25 does not.
                    ++differing;
                    break;
                }
            }
        }
    }
    return double(differing) / (double(w) * h);
}

struct Golden {
    const char* name;
    ViewState (*view)();
};

TEST(GuiGolden, MatchesTheReferenceImagesAtEachScale) {
    const Typeface typeface;
    ASSERT_NE(typeface.face(), nullptr);
    // Only the variable's presence counts, so even an empty value rewrites the references.
    const bool update = std::getenv("DAXEN_UPDATE_GOLDEN") != nullptr;
    std::filesystem::create_directories(DAXEN_GOLDEN_OUT);
    const Golden goldens[] = {{"playing", testing::playing_view},
                              {"building", testing::building_view}};
    for (const Golden& g : goldens) {
        for (double scale : {1.0, 1.5, 2.0}) {
            const std::string file =
                std::string(g.name) + "@" + std::to_string(int(scale * 100)) + ".png";
            SCOPED_TRACE(file);
            cairo_surface_t* drawn = draw(g.view(), scale, typeface);
            const std::string reference = std::string(DAXEN_GOLDEN_DIR) + "/" + file;
            if (update) cairo_surface_write_to_png(drawn, reference.c_str());
            cairo_surface_t* expected = cairo_image_surface_create_from_png(reference.c_str());
            // Cairo returns a surface in an error state, not null, when the file cannot be read,
            // so the status has to be checked.
            ASSERT_EQ(cairo_surface_status(expected), CAIRO_STATUS_SUCCESS) << reference;
            const double share = differing_share(drawn, expected);
            // At scale 1 the image has 720 * 360 = 259200 pixels, so up to 518 may differ.
            if (share > 0.002) {
                const std::string kept = std::string(DAXEN_GOLDEN_OUT) + "/" + file;
                cairo_surface_write_to_png(drawn, kept.c_str());
                // Does not leave the test, so the remaining images are still compared and both
                // surfaces are released.
                ADD_FAILURE() << share * 100 << " % of the pixels differ; drawn image kept as "
                              << kept;
            }
            cairo_surface_destroy(expected);
            cairo_surface_destroy(drawn);
        }
    }
}

TEST(GuiGolden, DrawsTheWholeWindowAtAnyScale) {
    // Scales between the usual steps draw too, filling the surface edge to edge.
    const Typeface typeface;
    for (double scale : {1.25, 1.75, 3.0}) {
        cairo_surface_t* s = draw(testing::playing_view(), scale, typeface);
        const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
        const unsigned char* p = cairo_image_surface_get_data(s);
        const int stride = cairo_image_surface_get_stride(s);
        // The fourth byte of the last pixel is its alpha on a little-endian machine; 255 means the
        // painting reached the bottom right corner.
        EXPECT_EQ(p[(h - 1) * stride + 4 * (w - 1) + 3], 255) << scale;  // opaque corner
        cairo_surface_destroy(s);
    }
}

}  // namespace
}  // namespace daxen::gui
