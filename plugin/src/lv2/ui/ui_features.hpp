// What an LV2 host offers a plug-in window at its instantiation, read once.
#pragma once

#include <lv2/core/lv2.h>
#include <lv2/ui/ui.h>

#include <cstdint>

namespace daxen::lv2 {

class Lv2Plugin;

// Pointers into the host's feature list; they stay valid while the window lives.
struct UiFeatures {
    std::uint32_t parent = 0;              // ui:parent, the X11 window to embed in (0: none)
    const LV2UI_Resize* resize = nullptr;  // ui:resize, told the window's size
    const LV2UI_Touch* touch = nullptr;    // ui:touch, told the start and end of gestures
    Lv2Plugin* instance = nullptr;         // instance-access: the plug-in in the same process
    double scale = 0;                      // ui:scaleFactor from the options, 0 when not given
};

// Reads the feature list. Only for a window of this plug-in: instance access hands over an
// untyped handle, which is then one of this library's instances.
UiFeatures read_ui_features(const LV2_Feature* const* features);

}  // namespace daxen::lv2
