// An LV2 host's side of the bundle's window, for the window tests and benchmarks: the UI
// found through lilv, its descriptor from the UI binary, and a host window that embeds it,
// idles it from its loop and records the port writes and touch gestures it gets.
#pragma once

#include <dlfcn.h>
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../lv2/lv2_host.hpp"
#include "x11_parent.hpp"

namespace daxen::testing {

// The bundle's X11 UI as lilv finds it, and its descriptor from the UI binary.
class UiLibrary {
  public:
    explicit UiLibrary(lv2test::World& world) {
        LilvUIs* uis = lilv_plugin_get_uis(world.plugin());
        LilvNode* x11 = lilv_new_uri(world.world(), LV2_UI__X11UI);
        LILV_FOREACH(uis, i, uis) {
            const LilvUI* ui = lilv_uis_get(uis, i);
            ++count;
            if (!lilv_ui_is_a(ui, x11)) continue;
            uri = lilv_node_as_uri(lilv_ui_get_uri(ui));
            char* path = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_binary_uri(ui)), nullptr);
            binary = path;
            lilv_free(path);
        }
        lilv_node_free(x11);
        lilv_uis_free(uis);
        if (binary.empty()) return;
        library_ = dlopen(binary.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library_ == nullptr) return;
        using Entry = const LV2UI_Descriptor* (*)(uint32_t);
        const auto entry = reinterpret_cast<Entry>(dlsym(library_, "lv2ui_descriptor"));
        for (uint32_t k = 0; entry != nullptr && entry(k) != nullptr; ++k) {
            if (uri == entry(k)->URI) descriptor = entry(k);
        }
    }
    ~UiLibrary() {
        if (library_ != nullptr) dlclose(library_);
    }
    UiLibrary(const UiLibrary&) = delete;
    UiLibrary& operator=(const UiLibrary&) = delete;

    int count = 0;
    std::string uri, binary;
    const LV2UI_Descriptor* descriptor = nullptr;

  private:
    void* library_ = nullptr;
};

// What the host offers the window.
struct Offer {
    bool parent = true;
    bool touch = true;
    bool resize = true;
    bool instance_access = true;
    float scale = 0;                    // 0: no ui:scaleFactor option
    std::optional<uint32_t> parent_id;  // instead of the host's window
};

// A host that embeds the window, idles it from its loop and records what it writes.
class UiHost : public X11Parent {
  public:
    UiHost(lv2test::World& world, const UiLibrary& library) : world_(world), library_(library) {}

    // One window over `dsp`; false when the UI refused to open.
    bool open(lv2test::Instance& dsp, const Offer& offer = {}) {
        resize_ = {this, [](LV2UI_Feature_Handle h, int w, int hgt) {
                       static_cast<UiHost*>(h)->sizes.emplace_back(w, hgt);
                       return 0;
                   }};
        touch_ = {this, [](LV2UI_Feature_Handle h, uint32_t port, bool grabbed) {
                      static_cast<UiHost*>(h)->events.push_back("touch " + std::to_string(port) +
                                                                (grabbed ? " on" : " off"));
                  }};
        scale_ = offer.scale;
        options_.clear();
        UridMap& urids = world_.urids();
        if (offer.scale > 0) {
            options_.push_back({LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_UI__scaleFactor),
                                sizeof(float), urids.map(LV2_ATOM__Float), &scale_});
        }
        options_.push_back({LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr});
        const uintptr_t parent = offer.parent_id ? *offer.parent_id : window();
        entries_ = {{LV2_UI__parent, reinterpret_cast<void*>(parent)},
                    {LV2_UI__idleInterface, nullptr},
                    {LV2_UI__resize, &resize_},
                    {LV2_UI__touch, &touch_},
                    {LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle(dsp.lilv())},
                    {LV2_OPTIONS__options, options_.data()},
                    {LV2_URID__map, urids.feature_map()}};
        features_.clear();
        for (const LV2_Feature& f : entries_) {
            const std::string which = f.URI;
            if ((which == LV2_UI__parent && !offer.parent) ||
                (which == LV2_UI__touch && !offer.touch) ||
                (which == LV2_UI__resize && !offer.resize) ||
                (which == LV2_INSTANCE_ACCESS_URI && !offer.instance_access)) {
                continue;
            }
            features_.push_back(&f);
        }
        features_.push_back(nullptr);
        const LV2UI_Descriptor* d = library_.descriptor;
        widget = nullptr;
        handle = d->instantiate(d, lv2test::kPluginUri, "", &UiHost::write, this, &widget,
                                features_.data());
        if (handle == nullptr) return false;
        idle_ = static_cast<const LV2UI_Idle_Interface*>(d->extension_data(LV2_UI__idleInterface));
        return idle_ != nullptr;
    }
    void close() {
        if (handle != nullptr) library_.descriptor->cleanup(handle);
        handle = nullptr;
    }
    ~UiHost() { close(); }

    // The host reports a port's value, as it does for every control input.
    void port_event(uint32_t port, float value) {
        library_.descriptor->port_event(handle, port, sizeof value, 0, &value);
    }
    // Turns of the host's loop, each one idle call.
    void run(int turns = 5) {
        for (int i = 0; i < turns; ++i) {
            if (idle() != 0) ++idle_refusals;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // Turns the loop until `done` (a busy machine may take a while to deliver a click).
    template <class Done>
    void run_until(Done done) {
        for (int i = 0; i < 200 && !done(); ++i) run(1);
    }
    int resize_ui(int width, int height) {
        const auto* r =
            static_cast<const LV2UI_Resize*>(library_.descriptor->extension_data(LV2_UI__resize));
        return r == nullptr ? -1 : r->ui_resize(handle, width, height);
    }

    // One idle call, as the host's loop makes them.
    int idle() { return idle_->idle(handle); }

    LV2UI_Handle handle = nullptr;
    LV2UI_Widget widget = nullptr;
    int idle_refusals = 0;            // idle calls that asked to close the window
    std::vector<std::string> events;  // "touch <port> on|off", "write <port> <value>"
    std::vector<std::pair<int, int>> sizes;

  private:
    using UridMap = lv2test::UridMap;
    static void write(LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t format,
                      const void* buffer) {
        auto* self = static_cast<UiHost*>(controller);
        if (format != 0 || size != sizeof(float)) {
            self->events.push_back("bad write");
            return;
        }
        char text[32];
        std::snprintf(text, sizeof text, "%g", double(*static_cast<const float*>(buffer)));
        self->events.push_back("write " + std::to_string(port) + " " + text);
    }

    lv2test::World& world_;
    const UiLibrary& library_;
    const LV2UI_Idle_Interface* idle_ = nullptr;
    LV2UI_Resize resize_{};
    LV2UI_Touch touch_{};
    float scale_ = 0;
    std::vector<LV2_Options_Option> options_;
    std::vector<LV2_Feature> entries_;
    std::vector<const LV2_Feature*> features_;
};

}  // namespace daxen::testing
