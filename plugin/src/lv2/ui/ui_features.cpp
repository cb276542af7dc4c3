// What an LV2 host offers a plug-in window at its instantiation, read once.
#include "lv2/ui/ui_features.hpp"

#include <lv2/atom/atom.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <cstring>

namespace daxen::lv2 {
namespace {

// Walks the host's null-terminated feature list once and matches each entry by URI, leaving the
// zero or null default for what the host does not offer. Most features go straight into the
// result. The options and the URID map are only held during the walk, because the scale needs both
// and the host may list them in either order.
bool is(const LV2_Feature* feature, const char* uri) {
    return feature->URI != nullptr && std::strcmp(feature->URI, uri) == 0;
}

// ui:scaleFactor from the options, when the host gives it as a float and can map its URI.
double scale_option(const LV2_Options_Option* options, const LV2_URID_Map* map) {
    if (options == nullptr || map == nullptr) return 0;
    const LV2_URID scale = map->map(map->handle, LV2_UI__scaleFactor);
    const LV2_URID atom_float = map->map(map->handle, LV2_ATOM__Float);
    for (const LV2_Options_Option* o = options; o->key != 0 || o->value != nullptr; ++o) {
        // An entry of another type, such as a double, is passed over and the search goes on. The
        // first float entry decides: 1.5 is returned, while -1, 0 or NaN gives 0, the same as no
        // scale.
        if (o->key == scale && o->type == atom_float && o->size == sizeof(float) &&
            o->value != nullptr) {
            float value = 0;
            std::memcpy(&value, o->value, sizeof value);
            return std::isfinite(value) && value > 0 ? double(value) : 0;
        }
    }
    return 0;
}

}  // namespace

UiFeatures read_ui_features(const LV2_Feature* const* features) {
    UiFeatures out;
    const LV2_Options_Option* options = nullptr;
    const LV2_URID_Map* map = nullptr;
    for (const LV2_Feature* const* f = features; f != nullptr && *f != nullptr; ++f) {
        const LV2_Feature* feature = *f;
        if (is(feature, LV2_UI__parent)) {
            const auto id = reinterpret_cast<std::uintptr_t>(feature->data);
            // The window id is the pointer value itself, not something it points to. X11 ids fit
            // in 32 bits, so a larger value counts as no parent; cutting 0x100000005 down to 5
            // would name another window.
            out.parent = id <= 0xFFFFFFFFu ? std::uint32_t(id) : 0;
        } else if (is(feature, LV2_UI__resize)) {
            out.resize = static_cast<const LV2UI_Resize*>(feature->data);
        } else if (is(feature, LV2_UI__touch)) {
            out.touch = static_cast<const LV2UI_Touch*>(feature->data);
        } else if (is(feature, LV2_INSTANCE_ACCESS_URI)) {
            out.instance = static_cast<Lv2Plugin*>(feature->data);
        } else if (is(feature, LV2_OPTIONS__options)) {
            options = static_cast<const LV2_Options_Option*>(feature->data);
        } else if (is(feature, LV2_URID__map)) {
            map = static_cast<const LV2_URID_Map*>(feature->data);
        }
    }
    // A feature struct without its function counts as absent, so the session needs to test only
    // the struct pointer before calling.
    if (out.resize != nullptr && out.resize->ui_resize == nullptr) out.resize = nullptr;
    if (out.touch != nullptr && out.touch->touch == nullptr) out.touch = nullptr;
    out.scale = scale_option(options, map);
    return out;
}

}  // namespace daxen::lv2
